// Notifications from a page reach the desktop's notification server on the
// session bus; permission follows whether the desktop has one.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { connectWindow } from './harness/inspector.mjs';
import { standInNotificationServer } from './harness/notifications.mjs';
import { startShell, useSession } from './harness/session.mjs';

const run = promisify(execFile);
const ctx = useSession('notifications');

const invoke = (page, command, args = {}) =>
  page.evaluate(`window.__PLATFORM_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
    .then((value) => ({ value }), (error) => ({ error: String(error) }))`);

test('without a notification service the page is refused permission; with one it is granted and its notifications arrive', async () => {
  const shell = await startShell(ctx);
  const main = await connectWindow(shell.inspectorPort, 'main');
  try {
    // Whatever the bus could start on this machine is what the answer follows.
    const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListActivatableNames'], { env: ctx.session.env });
    const activatable = stdout.includes('"org.freedesktop.Notifications"');
    assert.deepEqual(await invoke(main, 'plugin:notification|is_permission_granted'), { value: activatable });
    assert.deepEqual(await invoke(main, 'plugin:notification|request_permission'),
      { value: activatable ? 'granted' : 'denied' });

    const server = await standInNotificationServer(ctx);
    assert.deepEqual(await invoke(main, 'plugin:notification|is_permission_granted'), { value: true });
    assert.deepEqual(await invoke(main, 'plugin:notification|request_permission'), { value: 'granted' });
    assert.deepEqual(await invoke(main, 'plugin:notification|notify', { title: 'Due today', body: 'Send invoice' }),
      { value: null });
    const [shown] = await server.waitFor(1);
    assert.equal(shown.summary, 'Due today');
    assert.equal(shown.body, 'Send invoice');
    assert.equal(shown.app_name, 'Larkspin');
    assert.equal(shown.hints['desktop-entry'], 'com.kestrelux.larkspin');
    const refused = await invoke(main, 'plugin:notification|notify', { body: 'no title' });
    assert.match(refused.error, /title/);
  } finally {
    main.close();
  }
});
