// The client in the real shell against a stand-in server on loopback: the
// main window's frame page, and the quick-capture window's form with its keys,
// its focus and its drag region.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { frameField as field, signIn, startStandInApi } from './harness/api.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const SIGNED_OUT = 'Sign in to the app first. ↵ opens it.';

let api;
let shell;
let main;
let quick;
let quickWindow;

const ctx = useSession('quick_capture', {
  async setup() {
    api = await startStandInApi();
    shell = await startShell(ctx, { exe: 'larkspin_e2e' });
    main = await connectWindow(shell.inspectorPort, 'main');
  },
  async teardown() {
    quick?.close();
    main?.close();
    await api?.close();
  },
});

const quickMessage = "document.querySelector('.qc-message').textContent";

async function openQuick() {
  if (quickWindow && (await ctx.x.isViewable(quickWindow))) return;
  await ctx.x.key('alt+ctrl+n');
  quickWindow = await ctx.x.waitForWindow(QUICK_TITLE);
  await ctx.x.waitForShown(quickWindow, 'the quick-capture window');
  await ctx.x.waitForFocus(quickWindow, 'the quick-capture window');
  quick ??= await connectWindow(shell.inspectorPort, 'quick');
  await quick.waitUntil("document.activeElement === document.querySelector('.qc-input')");
}

// Types over whatever the line holds, as a person selecting it all first would.
async function typeLine(text) {
  await ctx.x.key('ctrl+a');
  await ctx.x.exec('xdotool', ['type', '--delay', '20', text]);
  await quick.waitUntil(`document.querySelector('.qc-input').value === ${JSON.stringify(text)}`);
}

async function waitHidden(id) {
  await ctx.x.waitForHidden(id);
}

test('the main window shows the frame: the stand-in server, nobody signed in, the path', async () => {
  await main.waitUntil(`${field('account')} === 'Not signed in'`);
  assert.equal(await main.evaluate(field('server')), api.url);
  assert.equal(await main.evaluate(field('path')), '/');
  assert.equal(await main.evaluate('document.querySelector(".qc")'), null);
});

test('the quick window mounts only the capture form, focused, as its drag region', async () => {
  await openQuick();
  const page = await quick.evaluate(`({
    children: [...document.getElementById('root').children].map((e) => e.className),
    drag: document.querySelector('form.qc').hasAttribute('data-platform-drag-region'),
    frame: document.querySelector('.frame') !== null,
    background: getComputedStyle(document.body).backgroundColor,
    placeholder: document.querySelector('.qc-input').placeholder,
  })`);
  assert.deepEqual(page, {
    children: ['qc chrome'], drag: true, frame: false, background: 'rgba(0, 0, 0, 0)', placeholder: 'Add a task…',
  });
});

test('Escape hides the quick window', async () => {
  await openQuick();
  await ctx.x.key('Escape');
  await ctx.x.waitForHidden(quickWindow);
});

test('the quick window hides when another window takes the focus', async () => {
  await openQuick();
  await ctx.x.activate(shell.mainWindow);
  await ctx.x.waitForHidden(quickWindow);
});

test('signed out, Enter says so; Enter again hides the window and brings "main" forward', async () => {
  await main.evaluate("window.__PLATFORM_IPC__.invoke('plugin:window|hide')");
  await ctx.x.waitForHidden(shell.mainWindow);
  await openQuick();
  await typeLine('Buy milk');
  await ctx.x.key('Return');
  assert.equal(await quick.waitUntil(`${quickMessage} || false`), SIGNED_OUT);

  await ctx.x.key('Return');
  await ctx.x.waitForHidden(quickWindow);
  await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  await ctx.x.waitForFocus(shell.mainWindow, 'the main window');
  assert.equal(await quick.evaluate(quickMessage), '');
  assert.equal(api.requestsTo('POST', '/api/workspaces/ws-1/tasks').length, 0);
});

test('signed in, a line and Enter posts the task and hides the window', async () => {
  await signIn(main, api);
  await main.waitUntil(`${field('path')} === '/w/ws-1/tasks/today'`);
  assert.equal(await main.evaluate(field('workspace')), 'Home');

  await openQuick();
  await typeLine('Send invoice');
  await ctx.x.key('Return');
  await ctx.x.waitForHidden(quickWindow);
  const [posted] = api.requestsTo('POST', '/api/workspaces/ws-1/tasks');
  assert.equal(posted.body.title, 'Send invoice');
  assert.equal(posted.body.status, 'open');
  assert.match(posted.body.id, /^[0-9a-f-]{36}$/);
  assert.equal(await quick.evaluate("document.querySelector('.qc-input').value"), '');
});

test('a page added from the quick window opens in "main"', async () => {
  await openQuick();
  await quick.evaluate("(document.querySelector('input[value=page]').click(), true)");
  await quick.waitUntil("document.activeElement === document.querySelector('.qc-input')");
  await typeLine('Meeting notes');
  await ctx.x.key('Return');
  await ctx.x.waitForHidden(quickWindow);
  assert.equal(api.state.pages[0].title, 'Meeting notes');
  await main.waitUntil(`${field('path')} === '/w/ws-1/p/page-1'`);
});

test('the form moves its undecorated window when dragged', async () => {
  await openQuick();
  const before = await ctx.x.geometry(quickWindow);
  await quick.evaluate("(window.__e2ePressed = false, window.addEventListener('mousedown', () => { window.__e2ePressed = true; }), true)");
  // The hint line at the bottom: part of the form, not a control.
  const x = before.x + 30;
  const y = before.y + before.height - 12;
  await ctx.x.exec('xdotool', ['mousemove', String(x), String(y), 'mousedown', '1']);
  await quick.waitUntil('window.__e2ePressed');
  // The window follows once the window manager has taken the move over; until
  // then the pointer keeps going.
  let step = 0;
  const after = await waitFor('the window to follow the pointer', async () => {
    step++;
    await ctx.x.exec('xdotool', ['mousemove', String(x + step * 10), String(y + step * 6)]);
    const g = await ctx.x.geometry(quickWindow);
    return (g.x !== before.x || g.y !== before.y) && g;
  }, { timeout: 10000, interval: 100 });
  await ctx.x.exec('xdotool', ['mouseup', '1']);
  assert.ok(after.x > before.x && after.y > before.y, `moved the wrong way: ${JSON.stringify({ before, after })}`);
  assert.deepEqual([after.width, after.height], [560, 132]);
  assert.ok(await ctx.x.isViewable(quickWindow), 'the drag hid the window');
});
