// Living on with the main window closed, the single instance, and the window
// state across a restart.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { MAIN_TITLE, QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const ctx = useSession('lifecycle');
let shell;

const isActive = (id) => async () => (await ctx.x.activeWindow()) === id;

test('closing the main window hides it and the shell lives on', async () => {
  shell = await startShell(ctx);
  const main = await connectWindow(shell.inspectorPort, 'main');
  try {
    await main.waitUntil("document.readyState === 'complete'");
    await main.evaluate("(window.__e2eMarker = 'before close')");
  } finally {
    main.close();
  }

  await ctx.x.close(shell.mainWindow);
  await waitFor('the main window to hide', async () => !(await ctx.x.isViewable(shell.mainWindow)));
  await delay(1000);
  assert.ok(shell.running, `the shell ended: ${JSON.stringify(shell.result)}\n${shell.stderr}`);
});

test('a second launch exits 0 and brings the main window back with its page as it was', async () => {
  const second = await ctx.session.launch({ name: 'second-launch' });
  assert.deepEqual(await second.waitExit(15000), { code: 0, signal: null });

  await waitFor('the main window to show', () => ctx.x.isViewable(shell.mainWindow));
  await waitFor('the main window to have the focus', isActive(shell.mainWindow));
  assert.equal((await ctx.x.windows()).filter((w) => w.title === MAIN_TITLE).length, 1);

  const main = await connectWindow(shell.inspectorPort, 'main');
  try {
    assert.equal(await main.evaluate('window.__e2eMarker'), 'before close');
  } finally {
    main.close();
  }
});

test('the main window\'s place and size survive a restart; the quick-capture window is never saved', async () => {
  const moved = { x: 150, y: 120, width: 900, height: 640 };
  await ctx.x.moveResize(shell.mainWindow, moved);
  const before = await waitFor('the main window to take its new size', async () => {
    const g = await ctx.x.geometry(shell.mainWindow);
    return g.width === moved.width && g.height === moved.height && g;
  });

  // The quick-capture window exists and has moved when the shell ends.
  await ctx.x.key('alt+ctrl+n');
  const quick = await ctx.x.waitForWindow(QUICK_TITLE);
  await ctx.x.moveResize(quick, { x: 10, y: 10, width: 560, height: 132 });
  // A hidden main window still comes back visible.
  await ctx.x.close(shell.mainWindow);
  await waitFor('the main window to hide', async () => !(await ctx.x.isViewable(shell.mainWindow)));

  shell.proc.kill('SIGTERM');
  await shell.waitExit(15000);

  const stateFile = path.join(ctx.session.configHome, 'com.kestrelux.larkspin', '.window-state.json');
  const saved = fs.readFileSync(stateFile, 'utf8');
  assert.ok(!Object.keys(JSON.parse(saved)).includes('quick'), saved);
  assert.ok(!saved.includes('"quick"'), saved);

  shell = await startShell(ctx, { name: 'restarted' });
  await waitFor('the main window to show', () => ctx.x.isViewable(shell.mainWindow));
  await delay(500);
  assert.deepEqual(await ctx.x.geometry(shell.mainWindow), before);
});
