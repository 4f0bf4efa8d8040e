// Pages open addresses with the desktop's default handler, only within the
// opener's scope; a stand-in handler records what it was asked to open.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { standInOpener } from './harness/opener.mjs';
import { delay } from './harness/processes.mjs';
import { startShell, useSession } from './harness/session.mjs';

let opener;
let main;

const ctx = useSession('opener', {
  async setup() {
    opener = standInOpener(ctx);
    const shell = await startShell(ctx);
    main = await connectWindow(shell.inspectorPort, 'main');
  },
  async teardown() {
    main?.close();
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

test('a link that leaves the application opens with the desktop, not in the window', async () => {
  const url = 'https://example.com/from-a-link';
  await main.evaluate(`(() => {
    const a = document.createElement('a');
    a.href = ${JSON.stringify(url)};
    a.target = '_blank';
    a.textContent = 'out';
    document.body.appendChild(a);
    a.click();
    return true;
  })()`);
  await opener.waitFor(url);
  assert.equal(await main.evaluate('location.protocol'), 'app:');
});
