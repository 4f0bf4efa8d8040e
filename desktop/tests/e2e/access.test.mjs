// Which frames may call the application: the application's own top-level
// pages, and no remote page however it got into a window.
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

const collectMessages = `
  window.__e2eMessages = [];
  window.addEventListener('message', (e) => window.__e2eMessages.push(e.data));`;

let shell;
let main;
let remote;
let quickWindow;

const ctx = useSession('access', { setup, teardown });

async function setup() {
  remote = await startRemoteServer({
    '/probe.html': `<!doctype html><title>Remote probe</title><script>${probeScript}</script>`,
    '/frames-ours.html': `<!doctype html><title>Remote framer</title>
      <script>${collectMessages}</script>
      <iframe src="app://localhost/e2e/probe.html"></iframe>`,
  });
  shell = await startShell(ctx, { exe: 'larkspin_e2e' });
  main = await connectWindow(shell.inspectorPort, 'main');
  // hide_quick_capture must find something to hide for a refusal to show.
  await ctx.x.key('alt+ctrl+n');
  quickWindow = await ctx.x.waitForWindow(QUICK_TITLE);
}

async function teardown() {
  main?.close();
  await remote?.close();
}

// Every command refused with the platform's not-allowed error, and the
// quick-capture window still there.
async function assertRefused(report) {
  assert.equal(report.results.length, 2);
  for (const { ok, body } of report.results) {
    assert.equal(ok, false, `a call from ${report.href} was answered: ${body}`);
    assert.match(body, /not allowed .*remote page/);
  }
  await delay(300);
  assert.ok(await ctx.x.isViewable(quickWindow), 'the refused hide_quick_capture ran');
}

test('the application\'s own pages are granted shell and plug-in commands, in both windows', async () => {
  await main.waitUntil("document.readyState === 'complete'");
  assert.equal(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);

  const quick = await connectWindow(shell.inspectorPort, 'quick');
  try {
    assert.equal(await quick.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);
    assert.equal(await quick.evaluate('window.__PLATFORM_IPC__.invoke("hide_quick_capture")'), null);
    await delay(300);
    assert.ok(!(await ctx.x.isViewable(quickWindow)));
  } finally {
    quick.close();
  }
  await ctx.x.key('alt+ctrl+n');
  await ctx.x.waitForWindow(QUICK_TITLE);
});

test('a remote page inside an application page is refused', async () => {
  await main.navigate('app://localhost/e2e/frame-host.xml');
  await main.evaluate(`(() => {
    ${collectMessages}
    const frame = document.createElementNS('http://www.w3.org/1999/xhtml', 'iframe');
    frame.src = ${JSON.stringify(remote.url('/probe.html'))};
    document.body.appendChild(frame);
    return true;
  })()`);
  const [report] = await main.waitUntil('window.__e2eMessages.length > 0 && window.__e2eMessages');
  assert.equal(report.href, remote.url('/probe.html'));
  assert.equal(report.post, 'function');
  await assertRefused(report);
});

test('a remote page in a window gets no bridge and is refused through the frame\'s own function', async () => {
  await main.navigate(remote.url('/probe.html'));
  const report = await main.waitUntil('window.__e2eProbe');
  assert.equal(report.bridge, 'undefined');
  assert.equal(report.post, 'function');
  assert.equal(await main.evaluate('typeof window.__QUIRPAD_API_URL__'), 'undefined');
  await assertRefused(report);
});

test('an application page framed by a remote page gets nowhere', async () => {
  await main.navigate(remote.url('/frames-ours.html'));
  await delay(1500);
  // The shell keeps remote pages from loading its scheme at all; a frame that
  // loaded all the same would have to be refused.
  const reports = await main.evaluate('window.__e2eMessages');
  for (const report of reports) await assertRefused(report);
  assert.ok(await ctx.x.isViewable(quickWindow));
});
