// The content security policy as the web view enforces it on served pages.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { delay } from './harness/processes.mjs';
import { startRemoteServer } from './harness/remote.mjs';
import { startShell, useSession } from './harness/session.mjs';

let main;
let remote;

const ctx = useSession('policy', {
  async setup() {
    remote = await startRemoteServer({ '/framed.html': '<!doctype html><p>remote frame</p>' });
    const shell = await startShell(ctx, { exe: 'larkspin_e2e' });
    main = await connectWindow(shell.inspectorPort, 'main');
  },
  async teardown() {
    main?.close();
    await remote?.close();
  },
});

test('listed inline scripts and script files run; an inline script added later and eval do not', async () => {
  await main.navigate('app://localhost/e2e/policy.html');
  // Give a refused script every chance to run late.
  await delay(300);
  assert.deepEqual(await main.evaluate('window.__e2e'), {
    listedInline: true,
    scriptFile: true,
    evalError: 'EvalError',
  });
});

test('the entry page\'s own script file runs', async () => {
  await main.navigate('app://localhost/index.html');
  // theme-init.js sets the theme before first paint.
  assert.equal(await main.evaluate('document.documentElement.dataset.theme'), 'hybrid');
});

test('a WebAssembly module from the assets compiles and runs', async () => {
  const sum = await main.evaluate(`WebAssembly.instantiateStreaming(fetch('/e2e/add.wasm'))
    .then(({ instance }) => instance.exports.add(2, 3))`);
  assert.equal(sum, 5);
});

test('styles set by scripts apply', async () => {
  const colours = await main.evaluate(`(() => {
    const el = document.body.appendChild(document.createElement('div'));
    el.className = 'e2e-styled';
    const sheet = document.head.appendChild(document.createElement('style'));
    sheet.textContent = '.e2e-styled { background-color: rgb(0, 128, 0); }';
    el.style.color = 'rgb(255, 0, 0)';
    const style = getComputedStyle(el);
    return [style.color, style.backgroundColor];
  })()`);
  assert.deepEqual(colours, ['rgb(255, 0, 0)', 'rgb(0, 128, 0)']);
});

test('frames load nothing, our own pages and remote ones alike', async () => {
  // The framed page's script does run where it may: at the top.
  await main.navigate('app://localhost/e2e/framed.html');
  assert.equal(await main.evaluate('window.__e2eFramedLoaded'), true);

  await main.navigate('app://localhost/e2e/frame.html');
  await main.evaluate(`(() => {
    const frame = document.createElement('iframe');
    frame.src = ${JSON.stringify(remote.url('/framed.html'))};
    document.body.appendChild(frame);
    return true;
  })()`);
  await delay(1000);
  assert.equal(await main.evaluate("document.querySelectorAll('iframe').length"), 2);
  assert.equal(await main.evaluate('window.__e2eFramedLoaded'), undefined);
  assert.deepEqual(remote.requests, []);
});
