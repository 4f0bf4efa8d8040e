// The two windows as the window manager sees them, and the quick-capture
// shortcut.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { artifactsDir } from './harness/build.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const ctx = useSession('windows');
let shell;

async function waitForGeometry(id, want) {
  return waitFor(`window ${id} at ${JSON.stringify(want)}`, async () => {
    const g = await ctx.x.geometry(id);
    return Object.entries(want).every(([k, v]) => g[k] === v) && g;
  }, { timeout: 5000 });
}

// Bits of the Motif hints' function set.
const MWM_FUNC = { RESIZE: 2, MINIMIZE: 8, MAXIMIZE: 16 };

// The quick-capture window's client area centred on the screen, within a few
// pixels of rounding.
async function assertCentred(id) {
  const screen = await ctx.x.screenSize();
  const g = await ctx.x.geometry(id);
  const dx = Math.abs(g.x + g.width / 2 - screen.width / 2);
  const dy = Math.abs(g.y + g.height / 2 - screen.height / 2);
  assert.ok(dx <= 2 && dy <= 2, `not centred: ${JSON.stringify(g)} on ${JSON.stringify(screen)}`);
}

async function pressShortcut() {
  await ctx.x.key('alt+ctrl+n');
}

test('the main window: its page 1200 × 800 under the menu bar, at least 420 × 480, decorated, not on top, resizable', async () => {
  shell = await startShell(ctx);
  const id = shell.mainWindow;
  const page = await connectWindow(shell.inspectorPort, 'main');
  let inner;
  try {
    inner = await page.waitUntil("document.readyState === 'complete' && [innerWidth, innerHeight]");
  } finally {
    page.close();
  }
  assert.deepEqual(inner, [1200, 800]);
  // The window grows by the bar.
  const { height } = await waitForGeometry(id, { width: 1200 });
  const bar = height - 800;
  assert.ok(bar > 10 && bar < 60, `a menu bar of ${bar} pixels`);
  assert.deepEqual((await ctx.x.sizeHints(id)).min, { width: 420, height: 480 + bar });
  assert.notEqual((await ctx.x.motifHints(id)).decorations, 0);
  assert.ok((await ctx.x.frameExtents(id)).some((side) => side > 0));
  assert.ok(!(await ctx.x.wmState(id)).includes('ABOVE'));
  const actions = await ctx.x.allowedActions(id);
  for (const action of ['RESIZE', 'MINIMIZE', 'MAXIMIZE_HORZ', 'CLOSE']) assert.ok(actions.includes(action), action);

  // The window manager holds the window to its minimum.
  const { x, y } = await ctx.x.geometry(id);
  await ctx.x.moveResize(id, { x, y, width: 200, height: 200 });
  await waitForGeometry(id, { width: 420, height: 480 + bar });
  await ctx.x.moveResize(id, { x, y, width: 1200, height: 800 + bar });
  await waitForGeometry(id, { width: 1200, height: 800 + bar });
});

test('the main window shows the client page', async () => {
  const page = await connectWindow(shell.inspectorPort, 'main');
  try {
    await page.waitUntil("document.querySelector('#root h1')?.textContent === 'Larkspin'");
    assert.equal(await page.evaluate('document.documentElement.dataset.theme'), 'hybrid');
  } finally {
    page.close();
  }
  // In the middle of the screen, where the quick-capture window will open over it.
  const screen = await ctx.x.screenSize();
  await ctx.x.move(shell.mainWindow, { x: (screen.width - 1200) / 2, y: (screen.height - 800) / 2 });
  await ctx.x.activate(shell.mainWindow);
  // Painting follows the load and the move; a page not painted yet is a few
  // flat colours, its text many shades.
  const shot = path.join(ctx.session.logDir, 'main.png');
  await waitFor('a painted main window', async () => {
    await ctx.x.screenshot(shell.mainWindow, shot);
    return (await ctx.x.colourCount(shot)) > 16;
  }, { timeout: 30000, interval: 500 });
  fs.copyFileSync(shot, path.join(artifactsDir(), 'screenshot-main.png'));
});

test('Alt+Ctrl+N opens the quick-capture window: 560 × 132, undecorated, on top, centred, focused, fixed in size, no minimising or maximising', async () => {
  await pressShortcut();
  const id = await ctx.x.waitForWindow(QUICK_TITLE);
  await waitForGeometry(id, { width: 560, height: 132 });
  await assertCentred(id);
  const motif = await ctx.x.motifHints(id);
  assert.equal(motif.decorations, 0);
  assert.deepEqual(await ctx.x.frameExtents(id), [0, 0, 0, 0]);
  assert.ok((await ctx.x.wmState(id)).includes('ABOVE'));
  const hints = await ctx.x.sizeHints(id);
  assert.deepEqual(hints.min, { width: 560, height: 132 });
  assert.deepEqual(hints.max, { width: 560, height: 132 });
  assert.notEqual(motif.functions, null);
  assert.equal(motif.functions & (MWM_FUNC.RESIZE | MWM_FUNC.MINIMIZE | MWM_FUNC.MAXIMIZE), 0);
  // This window manager keeps minimising for every window; the rest it takes away.
  const actions = await ctx.x.allowedActions(id);
  for (const action of ['RESIZE', 'MAXIMIZE_HORZ', 'MAXIMIZE_VERT']) assert.ok(!actions.includes(action), action);
  await ctx.x.waitForFocus(id, 'the quick-capture window');

  // The README's second picture: the form over the main window.
  const quick = await connectWindow(shell.inspectorPort, 'quick');
  try {
    await quick.waitUntil("document.activeElement === document.querySelector('.qc-input')");
  } finally {
    quick.close();
  }
  const shot = path.join(ctx.session.logDir, 'quick.png');
  await waitFor('a painted quick-capture window', async () => {
    await ctx.x.screenshot(id, shot);
    return (await ctx.x.colourCount(shot)) > 16;
  }, { timeout: 30000, interval: 500 });
  await ctx.x.screenshotArea(await ctx.x.clientArea(shell.mainWindow), path.join(artifactsDir(), 'screenshot-quick.png'));

  const { x, y } = await ctx.x.geometry(id);
  await ctx.x.moveResize(id, { x, y, width: 900, height: 400 });
  await delay(300);
  const after = await ctx.x.geometry(id);
  assert.deepEqual([after.width, after.height], [560, 132]);
});

test('the shortcut hides the focused quick-capture window and shows the same one again', async () => {
  const id = await ctx.x.findWindow(QUICK_TITLE);
  await pressShortcut();
  await ctx.x.waitForHidden(id, 'the quick-capture window');
  assert.ok(shell.running);

  await pressShortcut();
  await ctx.x.waitForShown(id, 'the quick-capture window');
  assert.equal(await ctx.x.findWindow(QUICK_TITLE), id);
  await ctx.x.waitForFocus(id, 'the quick-capture window');
});

test('a moved quick-capture window comes back in the centre', async () => {
  const id = await ctx.x.findWindow(QUICK_TITLE);
  await ctx.x.moveResize(id, { x: 40, y: 50, width: 560, height: 132 });
  await waitForGeometry(id, { x: 40, y: 50 });
  await pressShortcut();
  await ctx.x.waitForHidden(id, 'the quick-capture window');
  await pressShortcut();
  await ctx.x.waitForShown(id, 'the quick-capture window');
  await assertCentred(id);
});

test('the shortcut focuses a visible quick-capture window that lost the focus instead of hiding it', async () => {
  const id = await ctx.x.findWindow(QUICK_TITLE);
  // The client's form hides its window when the focus goes elsewhere; held
  // back here, the window stays on screen without the focus, which is the
  // state the shell's toggle must handle.
  const quick = await connectWindow(shell.inspectorPort, 'quick');
  try {
    await quick.evaluate("(window.addEventListener('blur', (e) => e.stopImmediatePropagation(), true), true)");
  } finally {
    quick.close();
  }
  await ctx.x.activate(shell.mainWindow);
  await ctx.x.waitForFocus(shell.mainWindow, 'the main window');
  assert.ok(await ctx.x.isViewable(id));

  await pressShortcut();
  await ctx.x.waitForFocus(id, 'the quick-capture window');
  assert.ok(await ctx.x.isViewable(id));
});
