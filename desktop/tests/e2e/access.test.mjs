// Which pages may call the application, and that a call is what the page
// sent: names match whole, arguments arrive as the page's engine holds them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { connectWindow } from './harness/inspector.mjs';
import { delay } from './harness/processes.mjs';
import { startRemoteServer } from './harness/remote.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const probeScript = fs.readFileSync(
  path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures/e2e/probe.js'), 'utf8');

const BAD_EVENT_NAME =
  'Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.';

let shell;
let main;
let quick;
let remote;
let quickWindow;

const ctx = useSession('access', { setup, teardown });

async function setup() {
  remote = await startRemoteServer({
    '/probe.html': `<!doctype html><title>Remote probe</title><script>${probeScript}</script>`,
  });
  shell = await startShell(ctx, { exe: 'larkspin_e2e' });
  main = await connectWindow(shell.inspectorPort, 'main');
  // hide_quick_capture must find something to hide for a refusal to show.
  await showQuick();
  quick = await connectWindow(shell.inspectorPort, 'quick');
}

async function teardown() {
  main?.close();
  quick?.close();
  await remote?.close();
}

async function showQuick() {
  if (quickWindow && (await ctx.x.isViewable(quickWindow))) return;
  await ctx.x.key('alt+ctrl+n');
  quickWindow = await ctx.x.waitForWindow(QUICK_TITLE);
  await ctx.x.waitForShown(quickWindow, 'the quick-capture window');
}

test('the application\'s own pages are granted shell and plug-in commands, in both windows', async () => {
  await main.waitUntil("document.readyState === 'complete'");
  assert.equal(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);
  assert.equal(await quick.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);
  assert.equal(await quick.evaluate('window.__PLATFORM_IPC__.invoke("hide_quick_capture")'), null);
  await ctx.x.waitForHidden(quickWindow, 'the quick-capture window');
  await showQuick();
});

// Each name is refused with "Command {name} not found", the name exactly as
// sent, and hide_quick_capture, which each one begins with, does not run.
test('command names match whole, as the page sent them', async () => {
  const names = [
    ['NUL inside', "'hide_quick_capture\\u0000x'"],
    ['NUL at the end', "'hide_quick_capture\\u0000'"],
    ['trailing lone surrogate', "'hide_quick_capture\\ud800'"],
    ['leading lone low surrogate', "'\\udc00hide_quick_capture'"],
    ['differing in case', "'Hide_quick_capture'"],
    ['10 MB long', "'hide_quick_capture' + 'x'.repeat(10 * 1024 * 1024)"],
    ['10 MB of NUL', "'hide_quick_capture' + '\\u0000'.repeat(10 * 1024 * 1024)"],
  ];
  const results = await main.evaluate(`Promise.all([${names.map(([, expr]) => `(() => {
      const name = ${expr};
      return window.__PLATFORM_IPC__.invoke(name).then(
        () => 'answered',
        (e) => e === 'Command ' + name + ' not found' ? 'exact' : 'other: ' + String(e).slice(0, 200));
    })()`).join(',')}])`, { timeout: 60000 });
  assert.deepEqual(Object.fromEntries(names.map(([what], i) => [what, results[i]])),
    Object.fromEntries(names.map(([what]) => [what, 'exact'])));

  // A plug-in command's name is refused whole too, by the permission table.
  assert.match(await main.evaluate(`window.__PLATFORM_IPC__.invoke('plugin:window|hide\\u0000')
    .then(() => 'answered', (e) => e)`), /^plugin:window\|hide\\x00 not allowed on window "main"/);

  await delay(300);
  assert.ok(await ctx.x.isViewable(quickWindow), 'a shorter command ran');
  // The transport carried the large ones and still works.
  assert.equal(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);
});

test('event names match whole, as the page sent them', async () => {
  const results = await main.evaluate(`(() => {
    const ipc = window.__PLATFORM_IPC__;
    const err = (p) => p.then(() => 'answered', (e) => e);
    return Promise.all([
      err(ipc.listen('menu-command\\u0000x', () => {})),
      err(ipc.listen('menu-command\\ud800', () => {})),
      err(ipc.emit('e2e-event\\u0000', 1)),
      err(ipc.emitTo('quick', '\\udfffe2e-event', 1)),
    ]);
  })()`);
  assert.deepEqual(results, Array(4).fill(BAD_EVENT_NAME));
});

// JSON.stringify writes a lone surrogate as an escape; the call reads it as
// the page's engine would into UTF-8: U+FFFD.
test('arguments with lone surrogates are read, not refused', async () => {
  await quick.evaluate(`(window.__payloads = [],
    window.__PLATFORM_IPC__.listen('e2e-payload', (e) => window.__payloads.push(e.payload)))`);
  assert.equal(await main.evaluate(`window.__PLATFORM_IPC__.emitTo('quick', 'e2e-payload',
    { text: 'a\\ud800b', alone: '\\udc00', pair: '\\ud83d\\ude00', key: { ['k\\udbff']: 1 } })`), null);
  const [payload] = await quick.waitUntil('window.__payloads.length && window.__payloads');
  assert.deepEqual(payload, { text: 'a\ufffdb', alone: '\ufffd', pair: '😀', key: { 'k\ufffd': 1 } });

  // A command that takes no arguments runs whatever they hold.
  assert.equal(await main.evaluate(
    `window.__PLATFORM_IPC__.invoke('hide_quick_capture', { note: '\\ud800' })`), null);
  await ctx.x.waitForHidden(quickWindow, 'the quick-capture window');
  await showQuick();
});

test('a remote frame never loads in an application page, even one without a frame policy', async () => {
  await main.navigate('app://localhost/e2e/frame-host.xml');
  await main.evaluate(`(() => {
    window.__e2eMessages = [];
    window.addEventListener('message', (e) => window.__e2eMessages.push(e.data));
    const frame = document.createElementNS('http://www.w3.org/1999/xhtml', 'iframe');
    frame.src = ${JSON.stringify(remote.url('/probe.html'))};
    document.body.appendChild(frame);
    return true;
  })()`);
  await delay(1500);
  assert.deepEqual(await main.evaluate('window.__e2eMessages'), []);
  assert.deepEqual(remote.requests, []);
  assert.equal(await main.evaluate('location.href'), 'app://localhost/e2e/frame-host.xml');
  assert.ok(await ctx.x.isViewable(quickWindow));
});
