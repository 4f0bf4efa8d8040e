// The shell's page commands called from the client's own page in both
// windows: a secret kept in the session's keyring, the today count on the
// launcher badge, a refused call, and the keyring's unlock prompt, during
// which the windows go on answering.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { cmakeCacheValue } from './harness/build.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { KEYRING_PASSWORD, QUICK_TITLE, startShell, useSession } from './harness/session.mjs';

const run = promisify(execFile);

const KEY = 'quirpad.refreshToken';
const ACCOUNT = `${KEY}@${cmakeCacheValue('LARKSPIN_DEFAULT_SERVER_URL')}`;
const UNLOCK_PROMPT = 'Unlock Login Keyring';

let main;
let quick;
const ctx = useSession('page-commands', { setup, teardown });

async function setup() {
  const shell = await startShell(ctx);
  main = await connectWindow(shell.inspectorPort, 'main');
  await ctx.x.key('alt+ctrl+n');
  await ctx.x.waitForWindow(QUICK_TITLE);
  quick = await connectWindow(shell.inspectorPort, 'quick');
}

function teardown() {
  main?.close();
  quick?.close();
}

// Calls a command the way the client does; the answer or the rejection.
function invoke(page, command, args) {
  return page.evaluate(`window.__PLATFORM_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
    .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }))`);
}

// Starts a call and leaves it running; `settled(name)` reads its outcome later.
function start(page, name, command, args) {
  return page.evaluate(`(window[${JSON.stringify(name)}] = null,
    window.__PLATFORM_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((value) => { window[${JSON.stringify(name)}] = { ok: true, value }; },
            (error) => { window[${JSON.stringify(name)}] = { ok: false, error }; }),
    true)`);
}
const settled = (page, name) => page.evaluate(`window[${JSON.stringify(name)}]`);

async function secretTool(...args) {
  try {
    const { stdout } = await run('secret-tool', args, { env: ctx.session.env });
    return stdout;
  } catch {
    return null;
  }
}

const lookup = () => secretTool('lookup', 'service', 'com.kestrelux.larkspin', 'account', ACCOUNT);

async function lockKeyring() {
  await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.secrets',
    '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.Lock',
    'array:objpath:/org/freedesktop/secrets/collection/login'], { env: ctx.session.env });
}

test('a secret stored from the main window is read from both, lives in the keyring, and goes', async () => {
  const value = 'tøken 🔑 "quoted"';
  assert.deepEqual(await invoke(main, 'secure_set', { key: KEY, value }), { ok: true, value: null });
  assert.deepEqual(await invoke(main, 'secure_get', { key: KEY }), { ok: true, value });
  assert.deepEqual(await invoke(quick, 'secure_get', { key: KEY }), { ok: true, value });
  assert.equal(await lookup(), value);

  assert.deepEqual(await invoke(quick, 'secure_remove', { key: KEY }), { ok: true, value: null });
  assert.deepEqual(await invoke(main, 'secure_get', { key: KEY }), { ok: true, value: null });
  assert.equal(await lookup(), null);
});

test('the today count reaches the launcher badge; a refused count changes nothing', async () => {
  const monitor = ctx.session.start('badge-monitor', 'dbus-monitor',
    ['--session', "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"]);
  const updates = () => monitor.stdout.split('member=Update').length - 1;
  await delay(300);

  assert.deepEqual(await invoke(main, 'set_today_count', { count: 3 }), { ok: true, value: null });
  await waitFor('the badge of 3',
    () => updates() === 1 && /int64 3\b[\s\S]*boolean true/.test(monitor.stdout));

  for (const count of [-1, 2.5, 4294967296]) {
    const answer = await invoke(quick, 'set_today_count', { count });
    assert.equal(answer.ok, false);
    assert.match(answer.error,
      /^invalid args `count` for command `set_today_count`: invalid (value|type): .*, expected u32$/);
  }
  assert.deepEqual(await invoke(main, 'Set_Today_Count', { count: 1 }),
    { ok: false, error: 'Command Set_Today_Count not found' });

  assert.deepEqual(await invoke(quick, 'set_today_count', { count: 0 }), { ok: true, value: null });
  await waitFor('the badge cleared', () => updates() === 2);
  assert.match(monitor.stdout.split('member=Update')[2], /int64 0\b[\s\S]*boolean false/);
  await monitor.stop();
});

test('while the keyring asks to be unlocked the windows answer; dismissed, the read fails', async () => {
  assert.equal((await invoke(main, 'secure_set', { key: KEY, value: 'kept' })).ok, true);
  await lockKeyring();

  await start(main, '__read', 'secure_get', { key: KEY });
  await ctx.x.waitForWindow(UNLOCK_PROMPT);
  // The page's other calls, and the inspector itself, need the shell's main loop.
  assert.equal((await invoke(main, 'server_config', {})).ok, true);
  assert.deepEqual(await invoke(quick, 'set_window_theme', { theme: 'dark' }), { ok: true, value: null });
  assert.equal(await settled(main, '__read'), null, 'the read did not wait for the prompt');

  await ctx.x.exec('wmctrl', ['-c', UNLOCK_PROMPT]);
  const read = await main.waitUntil('window.__read');
  assert.equal(read.ok, false);
  assert.match(read.error, /^Couldn't access platform secure storage: /);
  assert.ok(!read.error.includes('kept'));
});

test('answering the unlock prompt hands the secret over', async () => {
  await lockKeyring();
  await start(quick, '__read', 'secure_get', { key: KEY });
  const prompt = await ctx.x.waitForWindow(UNLOCK_PROMPT);
  await ctx.x.exec('wmctrl', ['-i', '-a', prompt]);
  await delay(300);
  await ctx.x.exec('xdotool', ['type', '--delay', '20', KEYRING_PASSWORD]);
  await ctx.x.exec('xdotool', ['key', 'Return']);
  assert.deepEqual(await quick.waitUntil('window.__read'), { ok: true, value: 'kept' });
  assert.deepEqual(await invoke(main, 'secure_remove', { key: KEY }), { ok: true, value: null });
});
