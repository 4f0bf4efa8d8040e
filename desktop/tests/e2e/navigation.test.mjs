// The application's windows stay on the application: addresses elsewhere go
// to the desktop's opener (here a stand-in that records them), other schemes
// nowhere, and no page opens a window of its own.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { standInOpener } from './harness/opener.mjs';
import { delay } from './harness/processes.mjs';
import { startRemoteServer } from './harness/remote.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const APP_PAGE = 'app://localhost/index.html';

let main;
let mainWindow;
let quick;
let remote;
let opener;

const ctx = useSession('navigation', {
  async setup() {
    remote = await startRemoteServer({ '/page.html': '<!doctype html><title>Remote</title>' });
    opener = standInOpener(ctx);
    const shell = await startShell(ctx, { exe: 'larkspin_e2e' });
    mainWindow = shell.mainWindow;
    main = await connectWindow(shell.inspectorPort, 'main');
    await ctx.x.key('alt+ctrl+n');
    await ctx.x.waitForWindow(QUICK_TITLE);
    quick = await connectWindow(shell.inspectorPort, 'quick');
    await main.waitUntil("document.readyState === 'complete'");
  },
  async teardown() {
    main?.close();
    quick?.close();
    await remote?.close();
  },
});

// Runs `expression` in the page without waiting on the page for an answer:
// it may be going away.
function run(page, expression) {
  return page.send('Runtime.evaluate', { expression });
}

// Marks the page's document, so that a test can tell it is still the same one.
async function markDocument(page) {
  await page.evaluate('(window.__e2eSameDocument = true)');
}

async function assertSameDocument(page, url) {
  assert.deepEqual(await page.evaluate('[location.href, window.__e2eSameDocument]'), [url, true]);
}

test('addresses of other origins go to the opener and the window stays where it was', async () => {
  await markDocument(main);
  const urls = [
    remote.url('/page.html'),
    'https://example.invalid/a?b#c',
    'mailto:someone@example.invalid',
    'tel:+15550100',
  ];
  for (const url of urls) {
    await run(main, `location.href = ${JSON.stringify(url)}`);
    await opener.waitFor(url);
  }
  // A link the user follows goes the same way.
  const link = remote.url('/page.html?link');
  await run(main, `(() => { const a = document.createElement('a'); a.href = ${JSON.stringify(link)};
    document.body.appendChild(a); a.click(); })()`);
  await opener.waitFor(link);
  await assertSameDocument(main, APP_PAGE);
  assert.deepEqual(remote.requests, []);
});

test('a script navigation to file: or a custom scheme does nothing', async () => {
  await markDocument(main);
  const before = await opener.opened();
  for (const url of ['file:///etc/hostname', 'larkspin:/w/1/notes', 'x-e2e-scheme:anything',
    'data:text/html,<p>x</p>', 'about:config']) {
    await run(main, `location.href = ${JSON.stringify(url)}`);
  }
  await delay(1000);
  await assertSameDocument(main, APP_PAGE);
  assert.deepEqual(await opener.opened(), before);
});

test('the application\'s own pages load in place', async () => {
  await main.navigate(`${APP_PAGE}?moved`);
  assert.equal(await main.evaluate('typeof window.__PLATFORM_IPC__'), 'object');
  await main.navigate(APP_PAGE);
});

// window.open reaches the shell only from a user's click.
async function clickToOpen(url) {
  await main.evaluate(`(() => {
    const button = document.body.appendChild(document.createElement('button'));
    button.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647';
    button.onclick = () => { button.remove(); window.open(${JSON.stringify(url)}); };
    return true;
  })()`);
  await ctx.x.click(mainWindow, 40, 40);
}

test('no page opens a window of its own', async () => {
  await markDocument(main);
  const windows = new Set((await ctx.x.windows()).map((w) => w.id));
  const elsewhere = remote.url('/page.html?window');
  await clickToOpen(elsewhere);
  await opener.waitFor(elsewhere);
  const before = await opener.opened();
  await clickToOpen(`${APP_PAGE}?window`);
  await clickToOpen('about:blank');
  await delay(1000);
  // The quick-capture page may hide its window when main takes the focus.
  assert.deepEqual((await ctx.x.windows()).filter((w) => !windows.has(w.id)), []);
  assert.deepEqual(await opener.opened(), before);
  await assertSameDocument(main, APP_PAGE);
  assert.deepEqual(remote.requests, []);
});

test('the quick-capture window stays on the application too', async () => {
  await markDocument(quick);
  const url = remote.url('/page.html?quick');
  await run(quick, `location.href = ${JSON.stringify(url)}`);
  await opener.waitFor(url);
  await run(quick, "location.href = 'file:///etc/hostname'");
  await delay(500);
  await assertSameDocument(quick, APP_PAGE);
});
