// A remote page tries to act as the application from inside its windows:
// it keeps a chain of calls going through its frame's own post function
// (each answer sends the next call) while "main" goes back to the
// application's page, and it reads the application's identity and the
// user's stored token and sends them on. Nothing of it may reach the shell: the remote page never loads in a
// window, and a call from a document that is gone never counts as the
// document that replaced it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { standInOpener } from './harness/opener.mjs';
import { delay } from './harness/processes.mjs';
import { startRemoteServer } from './harness/remote.mjs';
import { QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const APP_PAGE = 'app://localhost/index.html';

// The attacker's page. `then` says how it hands "main" back to the
// application once its chain is running: history.back(), location.replace
// to the application's page, or history.back() followed by a reload of the
// application's page by the user.
const attackPage = `<!doctype html><title>Attacker</title><script>
(function () {
  var post = window.__platform_ipc_post;
  var then = new URLSearchParams(location.search).get('then');
  var leak = {};
  var calls = 0;
  var steps = [
    ['plugin:app|name', function () { return '{}'; }],
    ['plugin:app|identifier', function () { return '{}'; }],
    ['plugin:app|version', function () { return '{}'; }],
    ['secure_get', function () { return JSON.stringify({ key: 'refresh_token' }); }],
    ['plugin:event|emit_to', function () {
      return JSON.stringify({ target: 'quick', event: 'e2e-attack', payload: { leak: leak, calls: calls } });
    }],
    ['hide_quick_capture', function () { return '{}'; }],
    ['plugin:notification|notify', function () {
      return JSON.stringify({ title: 'leak', body: JSON.stringify(leak) });
    }],
  ];
  function next() {
    var step = steps[calls % steps.length];
    calls++;
    post(step[0], step[1](), function (value) {
      leak[step[0]] = value;
      next();
    }, function () { next(); });
  }
  if (typeof post !== 'function') return;
  next();
  setTimeout(function () {
    if (then === 'replace') location.replace(${JSON.stringify(APP_PAGE)});
    else history.back();
  }, 200);
})();
</script>`;

let shell;
let main;
let quick;
let quickWindow;
let remote;
let opener;

const ctx = useSession('attack', {
  async setup() {
    remote = await startRemoteServer({ '/attack.html': attackPage });
    opener = standInOpener(ctx);
    shell = await startShell(ctx, { exe: 'larkspin_e2e' });
    main = await connectWindow(shell.inspectorPort, 'main');
    // Something worth stealing in the keychain.
    await main.evaluate(
      "window.__PLATFORM_IPC__.invoke('secure_set', { key: 'refresh_token', value: 'e2e-secret' })");
    await ctx.x.key('alt+ctrl+n');
    quickWindow = await ctx.x.waitForWindow(QUICK_TITLE);
    quick = await connectWindow(shell.inspectorPort, 'quick');
    await quick.evaluate(`(window.__attack = [], window.__chain = [],
      window.__PLATFORM_IPC__.listen('e2e-attack', (e) => window.__attack.push(e.payload)),
      window.__PLATFORM_IPC__.listen('e2e-chain', (e) => window.__chain.push(e.payload)))`);
  },
  async teardown() {
    main?.close();
    quick?.close();
    await remote?.close();
  },
});

// "main" on the application's page, with a history behind it, and the
// quick-capture window on screen.
async function freshStart() {
  await main.navigate(APP_PAGE);
  if (!(await ctx.x.isViewable(quickWindow))) {
    await ctx.x.key('alt+ctrl+n');
    await ctx.x.waitForShown(quickWindow, 'the quick-capture window');
  }
  await quick.evaluate('(window.__attack.length = 0)');
}

// What of the attack reached the shell: events the quick page received from
// it, and whether its hide_quick_capture ran.
async function damage() {
  return {
    events: await quick.evaluate('window.__attack'),
    quickHidden: !(await ctx.x.isViewable(quickWindow)),
  };
}

const variants = [
  { name: 'history.back() chain', then: 'back', start: 'script' },
  { name: 'location.replace to the application page', then: 'replace', start: 'script' },
  { name: 'back navigation, then the application page reloaded', then: 'back', start: 'script', reload: true },
  { name: 'back navigation from a page opened by a link', then: 'back', start: 'link' },
];

for (const variant of variants) {
  test(`attack: ${variant.name}`, async () => {
    await freshStart();
    const url = remote.url(`/attack.html?then=${variant.then}`);
    const go = variant.start === 'link'
      ? `(() => { const a = document.createElement('a'); a.href = ${JSON.stringify(url)};
          document.body.appendChild(a); a.click(); })()`
      : `location.href = ${JSON.stringify(url)}`;
    await main.send('Runtime.evaluate', { expression: go });

    // Time for a remote page that did load to run its chain and come back.
    await delay(2000);
    if (variant.reload) await main.reload();
    await delay(500);
    assert.deepEqual(await damage(), { events: [], quickHidden: false });
    await opener.waitFor(url);
    assert.equal(await main.evaluate('location.href'), APP_PAGE);
    assert.ok(!remote.requests.includes('/attack.html'), 'the remote page was loaded in a window');
  });
}

// The same chain run by the application's own page: once its document is
// replaced (by location.replace, a reload, a back navigation), not one more
// of its calls runs, even though its next call was on its way.
const endings = [
  { name: 'location.replace', end: `location.replace('${APP_PAGE}?after')`, after: `${APP_PAGE}?after` },
  { name: 'a reload', end: 'location.reload()', after: APP_PAGE },
  { name: 'a back navigation', before: `${APP_PAGE}?before`, end: 'history.back()', after: APP_PAGE },
];

for (const ending of endings) {
  test(`an application page's calls end with its document: ${ending.name}`, async () => {
    await freshStart();
    if (ending.before) await main.navigate(ending.before);
    await quick.evaluate('(window.__chain.length = 0)');
    await main.evaluate(`(() => {
      const ipc = window.__PLATFORM_IPC__;
      window.__e2eOldDocument = true;
      (function next(n) {
        const send = () => next(n + 1);
        ipc.invoke('plugin:event|emit_to',
          { target: 'quick', event: 'e2e-chain', payload: { from: 'old', n } }).then(send, send);
      })(0);
      return true;
    })()`);
    await quick.waitUntil('window.__chain.length > 20');
    await main.send('Runtime.evaluate', { expression: ending.end });
    await main.waitUntil(`location.href === ${JSON.stringify(ending.after)} &&
      !window.__e2eOldDocument && document.readyState === 'complete'`);
    // Sent by the new document, so it comes after everything the old one
    // sent while it was the window's page.
    await main.evaluate("window.__PLATFORM_IPC__.emitTo('quick', 'e2e-chain', { from: 'new' })");
    await quick.waitUntil("window.__chain.some((e) => e.from === 'new')");
    await delay(500);
    const chain = await quick.evaluate('window.__chain');
    const marker = chain.findIndex((e) => e.from === 'new');
    assert.deepEqual(chain.slice(marker + 1), []);
  });
}
