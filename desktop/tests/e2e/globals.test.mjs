// The server globals every application page gets before its first script.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { serverUrlOf } from './harness/build.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const pages = [];
const ctx = useSession('globals', { teardown: () => pages.forEach((p) => p.close()) });

// What the initialization script assigns, computed from the build setting.
const serverUrl = serverUrlOf('larkspin_e2e');
const expected = {
  apiUrl: serverUrl,
  server: `{"url":${JSON.stringify(serverUrl)},"switchable":false,"defaultUrl":${JSON.stringify(serverUrl)}}`,
};

const READ_GLOBALS = `({
  apiUrl: window.__QUIRPAD_API_URL__,
  server: JSON.stringify(window.__QUIRPAD_SERVER__),
})`;

let shell;
let main;

test('the main window\'s entry page has both globals', async () => {
  shell = await startShell(ctx, { exe: 'larkspin_e2e' });
  main = await connectWindow(shell.inspectorPort, 'main');
  pages.push(main);
  await main.waitUntil("document.readyState === 'complete'");
  assert.equal(await main.evaluate('location.href'), 'app://localhost/index.html');
  assert.deepEqual(await main.evaluate(READ_GLOBALS), expected);
});

test('the first script of a page already sees the globals, on every load', async () => {
  await main.navigate('app://localhost/e2e/first-script.html');
  assert.deepEqual(await main.evaluate('window.__e2eFirstScript'), expected);

  await main.reload();
  assert.deepEqual(await main.evaluate('window.__e2eFirstScript'), expected);
});

test('the quick-capture window\'s page has the same globals', async () => {
  await ctx.x.key('alt+ctrl+n');
  await ctx.x.waitForWindow(QUICK_TITLE);
  const quick = await connectWindow(shell.inspectorPort, 'quick');
  pages.push(quick);
  await quick.waitUntil("document.readyState === 'complete'");
  assert.deepEqual(await quick.evaluate(READ_GLOBALS), expected);
});
