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
  await ctx.x.waitForHidden(shell.mainWindow, 'the main window');
  await delay(1000);
  assert.ok(shell.running, `the shell ended: ${JSON.stringify(shell.result)}\n${shell.stderr}`);
});

test('a second launch exits 0 and brings the main window back with its page as it was', async () => {
  const second = await ctx.session.launch({ name: 'second-launch' });
  assert.deepEqual(await second.waitExit(15000), { code: 0, signal: null });

  await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  await ctx.x.waitForFocus(shell.mainWindow, 'the main window');
  assert.equal((await ctx.x.windows()).filter((w) => w.title === MAIN_TITLE).length, 1);

  const main = await connectWindow(shell.inspectorPort, 'main');
  try {
    assert.equal(await main.evaluate('window.__e2eMarker'), 'before close');
  } finally {
    main.close();
  }
});

function readWindowState() {
  const file = path.join(ctx.session.configHome, 'com.kestrelux.larkspin', '.window-state.json');
  return fs.readFileSync(file, 'utf8');
}

async function moveMain(to) {
  await ctx.x.moveResize(shell.mainWindow, to);
  return waitFor('the main window to take its new size', async () => {
    const g = await ctx.x.geometry(shell.mainWindow);
    return g.width === to.width && g.height === to.height && g;
  });
}

async function restart() {
  shell.proc.kill('SIGTERM');
  await shell.waitExit(15000);
  const saved = readWindowState();
  shell = await startShell(ctx, { name: 'restarted' });
  await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  await delay(500);
  return saved;
}

test('the main window\'s place and size survive a restart; the quick-capture window is never saved', async () => {
  const before = await moveMain({ x: 150, y: 120, width: 900, height: 640 });
  // The quick-capture window exists and has moved when the shell ends.
  await ctx.x.key('alt+ctrl+n');
  const quick = await ctx.x.waitForWindow(QUICK_TITLE);
  await ctx.x.moveResize(quick, { x: 10, y: 10, width: 560, height: 132 });

  const saved = await restart();
  assert.ok(!Object.keys(JSON.parse(saved)).includes('quick'), saved);
  assert.ok(!saved.includes('"quick"'), saved);
  assert.deepEqual(await ctx.x.geometry(shell.mainWindow), before);
});

test('a main window closed to the tray keeps its place across a restart and comes back visible', async () => {
  const before = await moveMain({ x: 300, y: 200, width: 800, height: 560 });
  await ctx.x.close(shell.mainWindow);
  await ctx.x.waitForHidden(shell.mainWindow, 'the main window');

  const saved = await restart();
  assert.deepEqual(await ctx.x.geometry(shell.mainWindow), before, saved);
});

test('moves and resizes are saved once they settle, so a crash keeps them', async () => {
  const saved = () => JSON.parse(readWindowState()).main;
  const earlier = saved();
  const before = await moveMain({ x: 220, y: 160, width: 850, height: 600 });
  await waitFor('the settled place in the window-state file', () => {
    const now = saved();
    return now.width === 850 && now.height === 600 && (now.x !== earlier.x || now.y !== earlier.y);
  });
  shell.proc.kill('SIGKILL');
  assert.equal((await shell.waitExit(15000)).signal, 'SIGKILL');
  shell = await startShell(ctx, { name: 'after-crash' });
  await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  await waitFor('the saved place', async () => {
    const g = await ctx.x.geometry(shell.mainWindow);
    return g.x === before.x && g.y === before.y && g.width === before.width && g.height === before.height;
  });
});
