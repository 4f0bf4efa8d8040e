// The platform commands the client's pages call, each in the real shell.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { waitFor } from './harness/processes.mjs';
import { startShell, useSession } from './harness/session.mjs';

let shell;
let main;

const ctx = useSession('platform-commands', {
  async setup() {
    shell = await startShell(ctx);
    main = await connectWindow(shell.inspectorPort, 'main');
  },
  async teardown() {
    main?.close();
  },
});

const invoke = (command, args = {}) =>
  main.evaluate(`window.__PLATFORM_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
    .then((value) => ({ value }), (error) => ({ error: String(error) }))`);

test('window commands change and report the window as the window manager sees it', async () => {
  const id = shell.mainWindow;
  await ctx.x.activate(id);
  await waitFor('the focus', async () => (await invoke('plugin:window|is_focused')).value === true);

  assert.deepEqual(await invoke('plugin:window|hide'), { value: null });
  await ctx.x.waitForHidden(id);
  assert.deepEqual(await invoke('plugin:window|show'), { value: null });
  await ctx.x.waitForShown(id);
  assert.deepEqual(await invoke('plugin:window|unminimize'), { value: null });
  assert.deepEqual(await invoke('plugin:window|set_focus'), { value: null });
  await ctx.x.waitForFocus(id);

  assert.deepEqual(await invoke('plugin:window|is_fullscreen'), { value: false });
  assert.deepEqual(await invoke('plugin:window|set_fullscreen', { value: true }), { value: null });
  await waitFor('full screen', async () => (await ctx.x.wmState(id)).includes('FULLSCREEN'));
  await waitFor('is_fullscreen', async () => (await invoke('plugin:window|is_fullscreen')).value === true);
  assert.deepEqual(await invoke('plugin:window|set_fullscreen', { value: false }), { value: null });
  await waitFor('no full screen', async () => !(await ctx.x.wmState(id)).includes('FULLSCREEN'));
});

test('events: listen, emit_to and unlisten', async () => {
  const heard = await main.evaluate(`(async () => {
    const ipc = window.__PLATFORM_IPC__;
    const got = [];
    const stop = await ipc.listen('e2e-ping', (e) => got.push(e.payload));
    await ipc.emitTo('main', 'e2e-ping', { n: 1 });
    await new Promise((r) => setTimeout(r, 200));
    await stop();
    await ipc.emitTo('main', 'e2e-ping', { n: 2 });
    await new Promise((r) => setTimeout(r, 200));
    return got;
  })()`);
  assert.deepEqual(heard, [{ n: 1 }]);
});

// Arguments go to the shell and events come back as text in both directions:
// large ones, Latin-1 and wider script, and characters that must be escaped
// arrive exactly as they were sent.
test('event payloads of any size and script arrive whole', async () => {
  const results = await main.evaluate(`(async () => {
    const ipc = window.__PLATFORM_IPC__;
    const sent = [
      { latin: 'caf\u00e9 '.repeat(300000) },
      { wide: '\u6f22\ud83d\ude00'.repeat(400000), mixed: ['a\u00e9', '\u6f22', 1.5, null] },
      { escapes: '"\\\\/\\n\\u0000\\u001f\\u007f\\u2028' + 'x'.repeat(2 * 1024 * 1024) + '"' },
    ];
    const got = [];
    const stop = await ipc.listen('e2e-whole', (e) => got.push(e.payload));
    for (const payload of sent) await ipc.emitTo('main', 'e2e-whole', payload);
    while (got.length < sent.length) await new Promise((r) => setTimeout(r, 50));
    await stop();
    return sent.map((payload, i) => JSON.stringify(got[i]) === JSON.stringify(payload));
  })()`, { timeout: 60000 });
  assert.deepEqual(results, [true, true, true]);
});

test('print opens the print dialog and answers once it is closed', async () => {
  await main.evaluate(`(window.__e2ePrinted = window.__PLATFORM_IPC__.invoke('plugin:webview|print')
    .then(() => 'closed', (e) => String(e)), true)`);
  const dialog = await ctx.x.waitForWindow('Print');
  await ctx.x.activate(dialog);
  await ctx.x.key('Escape');
  assert.equal(await main.evaluate('window.__e2ePrinted'), 'closed');
});

test('a granted command this platform lacks fails naming it', async () => {
  assert.deepEqual(await invoke('plugin:menu|new'),
    { error: 'Command plugin:menu|new is not implemented on this platform' });
});
