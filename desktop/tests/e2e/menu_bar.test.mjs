// The menu bar in the real window: its menus as the accessibility bus shows
// them, its accelerators pressed as a user does, and its standard items.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const run = promisify(execFile);
const menuBarScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'harness/menu_bar.py');

const ctx = useSession('menu-bar', { teardown: () => main?.close() });
let shell;
let main;

async function focus(id) {
  await ctx.x.activate(id);
  await ctx.x.waitForFocus(id);
}

// The menu commands the page of "main" received since the last look.
async function menuCommands() {
  return main.evaluate('window.__e2eMenu.splice(0)');
}

test('one menu bar, in the main window: seven menus in order', async () => {
  // The menus are read where assistive technologies read them.
  delete ctx.session.env.NO_AT_BRIDGE;
  shell = await startShell(ctx);
  main = await connectWindow(shell.inspectorPort, 'main');
  await main.waitUntil("document.readyState === 'complete'");
  await main.evaluate(`(window.__e2eMenu = [],
    window.__PLATFORM_IPC__.listen('menu-command', (e) => window.__e2eMenu.push(e.payload)).then(() => true))`);
  await ctx.x.key('alt+ctrl+n');
  await ctx.x.waitForWindow(QUICK_TITLE);

  const bars = await waitFor('the menu bar on the accessibility bus', async () => {
    const { stdout } = await run('/usr/bin/python3', [menuBarScript, 'larkspin'], { env: ctx.session.env });
    const found = JSON.parse(stdout);
    return found.length > 0 && found;
  });
  assert.deepEqual(bars, [['Larkspin', 'File', 'Edit', 'View', 'Go', 'Window', 'Help']]);
});

test('Ctrl+1 and Ctrl+8 in the main window reach its page; Ctrl+7 reaches nothing', async () => {
  await focus(shell.mainWindow);
  for (const key of ['ctrl+1', 'ctrl+7', 'ctrl+8']) await ctx.x.key(key);
  await main.waitUntil('window.__e2eMenu.length >= 2');
  await delay(300);
  assert.deepEqual(await menuCommands(), ['nav.today', 'nav.notes']);
});

test('the accelerators work while the quick-capture window has the focus, and bring main forward', async () => {
  await ctx.x.close(shell.mainWindow);
  await ctx.x.waitForHidden(shell.mainWindow, 'the main window');
  // The quick-capture form hides its window whenever it has lost the focus.
  if (!(await ctx.x.findWindow(QUICK_TITLE))) await ctx.x.key('alt+ctrl+n');
  const quick = await ctx.x.waitForWindow(QUICK_TITLE);
  await focus(quick);
  await ctx.x.key('ctrl+2');
  await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  await main.waitUntil('window.__e2eMenu.length >= 1');
  assert.deepEqual(await menuCommands(), ['nav.upcoming']);
});

test('Edit: Select All, Copy and Paste act on the focused page', async () => {
  await focus(shell.mainWindow);
  await main.evaluate(`(() => {
    for (const id of ['e2e-from', 'e2e-to']) {
      const input = document.createElement('input');
      input.id = id;
      document.body.append(input);
    }
    document.getElementById('e2e-from').value = 'copied through the menu';
    document.getElementById('e2e-from').focus();
    return true;
  })()`);
  await ctx.x.key('ctrl+a');
  await ctx.x.key('ctrl+c');
  await main.evaluate("(document.getElementById('e2e-to').focus(), true)");
  await ctx.x.key('ctrl+v');
  assert.equal(await main.waitUntil("document.getElementById('e2e-to').value"), 'copied through the menu');
  assert.deepEqual(await menuCommands(), []);
});

test('About names the product', async () => {
  await focus(shell.mainWindow);
  // F10 opens the first menu; its first item is About.
  for (const key of ['F10', 'Down', 'Return']) {
    await ctx.x.key(key);
    await delay(200);
  }
  const about = await ctx.x.waitForWindow('About Larkspin');
  await ctx.x.close(about);
  await ctx.x.waitForNoWindow('About Larkspin');
});

test('Close Window hides main as closing it does; Quit ends the shell with status 0', async () => {
  await focus(shell.mainWindow);
  await ctx.x.key('ctrl+w');
  await ctx.x.waitForHidden(shell.mainWindow, 'the main window');
  assert.ok(shell.running);

  // The quick-capture form hides its window once it has lost the focus: open it again.
  await ctx.x.waitForNoWindow(QUICK_TITLE);
  await ctx.x.key('alt+ctrl+n');
  await focus(await ctx.x.waitForWindow(QUICK_TITLE));
  await ctx.x.key('ctrl+q');
  assert.deepEqual(await shell.waitExit(15000), { code: 0, signal: null });
});
