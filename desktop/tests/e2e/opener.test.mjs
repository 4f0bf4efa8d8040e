// Pages open addresses with the desktop's default handler, only within the
// opener's scope; a stand-in handler records what it was asked to open.
import assert from 'node:assert/strict';
import net from 'node:net';
import { test } from 'node:test';

import { frameField } from './harness/api.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { standInOpener } from './harness/opener.mjs';
import { delay } from './harness/processes.mjs';
import { startShell, useSession } from './harness/session.mjs';

let opener;
let main;
let mainWindow;
// Where the links point: it counts connections, so a load of a link in the
// window, even one refused by TLS, would show.
let elsewhere;
let connections = 0;

const ctx = useSession('opener', {
  async setup() {
    elsewhere = net.createServer((socket) => {
      connections++;
      socket.destroy();
    });
    await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
    opener = standInOpener(ctx);
    const shell = await startShell(ctx);
    mainWindow = shell.mainWindow;
    main = await connectWindow(shell.inspectorPort, 'main');
  },
  async teardown() {
    main?.close();
    await new Promise((resolve) => (elsewhere ? elsewhere.close(resolve) : resolve()));
  },
});

const open = (args) =>
  main.evaluate(`window.__PLATFORM_IPC__.invoke('plugin:opener|open_url', ${JSON.stringify(args)})
    .then((value) => ({ value }), (error) => ({ error: String(error) }))`);

test('addresses inside the scope reach the default handler as they are', async () => {
  for (const url of ['https://example.com/a?b=c&d=e#f', 'http://example.com/', 'mailto:someone@example.com?subject=Hi',
    'tel:+15551234567']) {
    assert.deepEqual(await open({ url }), { value: null }, url);
    await opener.waitFor(url);
  }
});

test('addresses outside the scope, or that could reach a command line, open nothing', async () => {
  const before = await opener.opened();
  const cases = [
    [{ url: 'file:///etc/passwd' }, /Not allowed to open url file:\/\/\/etc\/passwd/],
    [{ url: 'javascript:alert(1)' }, /Not allowed to open url javascript:alert\(1\)/],
    [{ url: 'HTTPS://example.com/' }, /Not allowed to open url HTTPS:/],
    [{ url: 'ftp://example.com/' }, /Not allowed to open url ftp:/],
    [{ url: '--help' }, /Not allowed to open url --help/],
    [{ url: 'https://example.com/\n--new-window' }, /control characters/],
    [{ url: 'https://example.com/', with: 'xterm' }, /chosen program/],
  ];
  for (const [args, error] of cases) {
    const answer = await open(args);
    assert.match(answer.error ?? '', error, JSON.stringify(args));
  }
  await delay(1000);
  assert.deepEqual(await opener.opened(), before);
});

// A link over the whole page, clicked by the pointer with `keys` held, as a
// person does; or by the page's own script. Whether the page cancelled the
// click is recorded after every other listener has run.
async function clickLink(url, { target, keys = [], byScript = false }) {
  await main.evaluate(`(() => {
    const a = document.body.appendChild(document.createElement('a'));
    a.id = 'e2e-link';
    a.href = ${JSON.stringify(url)};
    ${target ? `a.target = ${JSON.stringify(target)};` : ''}
    a.textContent = 'out';
    a.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647';
    window.__e2eCancelled = null;
    window.addEventListener('click', (e) => { window.__e2eCancelled = e.defaultPrevented; }, { once: true });
    return true;
  })()`);
  if (byScript) {
    await main.evaluate("(document.getElementById('e2e-link').click(), true)");
  } else {
    const { width, height } = await ctx.x.geometry(mainWindow);
    await ctx.x.exec('xdotool', ['mousemove', '--window', mainWindow, String(width >> 1), String(height >> 1),
      ...keys.flatMap((k) => ['keydown', k]), 'click', '1', ...keys.flatMap((k) => ['keyup', k])]);
  }
  const cancelled = await main.waitUntil('window.__e2eCancelled !== null && [window.__e2eCancelled]');
  await main.evaluate("(document.getElementById('e2e-link').remove(), true)");
  return cancelled[0];
}

test('a link that leaves the application opens with the desktop, not in the window', async () => {
  const at = `https://127.0.0.1:${elsewhere.address().port}`;
  await main.evaluate('(window.__e2eSameDocument = true)');
  const before = await main.evaluate('location.href');
  const windows = (await ctx.x.windows()).length;
  const cases = [
    ['a new-window link', { target: '_blank' }],
    ['a link with Ctrl held', { keys: ['ctrl'] }],
    ['a link with Shift held', { keys: ['shift'] }],
    ['a new-window link the page clicks', { target: '_blank', byScript: true }],
  ];
  for (const [what, how] of cases) {
    const url = `${at}/${encodeURIComponent(what)}?a=1#b`;
    assert.equal(await clickLink(url, how), true, `${what}: cancelled in the page`);
    await opener.waitFor(url);
  }
  assert.deepEqual(await main.evaluate('[location.href, window.__e2eSameDocument]'), [before, true]);
  assert.equal(await main.evaluate(frameField('path')), '/');
  assert.equal((await ctx.x.windows()).length, windows, 'no window opened');
  assert.equal(connections, 0, 'the window never asked for the address');
});
