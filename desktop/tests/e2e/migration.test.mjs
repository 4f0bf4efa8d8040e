// The sign-in an earlier version kept for the server the user had chosen,
// carried over at start: each case writes "server.json" where that version
// left it, puts refresh tokens into the session's keyring, starts the real
// shell, and reads back with secret-tool which entries exist.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { cmakeCacheValue, serverUrlOf } from './harness/build.mjs';
import { Keyring } from './harness/keyring.mjs';
import { startShell, useSession } from './harness/session.mjs';

const run = promisify(execFile);

const SERVICE = 'com.kestrelux.larkspin';
const KEY = 'quirpad.refreshToken';
const DEFAULT = serverUrlOf('larkspin');
const LEGACY = cmakeCacheValue('LARKSPIN_LEGACY_SERVER_HOSTS').split(',')[0].trim().toLowerCase();

// The account of a token stored for `server`: the key alone for no server.
const account = (server) => (server === '' ? KEY : `${KEY}@${server}`);

let keyring;
const ctx = useSession('migration', {
  setup: ({ session }) => {
    keyring = new Keyring(session);
  },
});

const configDir = () => path.join(ctx.session.configHome, SERVICE);
const serverJson = () => path.join(configDir(), 'server.json');

async function seed(tokens) {
  await keyring.clear({ service: SERVICE });
  for (const [server, token] of Object.entries(tokens))
    await keyring.store({ service: SERVICE, account: account(server) }, token);
}

// Every token of the application's service, by server; `servers` are the ones
// to look for, and no other item may exist.
async function tokens(servers) {
  const found = {};
  for (const server of servers) {
    const token = await keyring.lookup({ service: SERVICE, account: account(server) });
    if (token !== null) found[server] = token;
  }
  assert.equal(await keyring.count({ service: SERVICE }), Object.keys(found).length,
    'no other entry of the application');
  return found;
}

async function startAndStop(name) {
  const shell = await startShell(ctx, { name });
  await shell.stop();
  return shell;
}

const legacy = `https://${LEGACY}`;
const untouched = { [DEFAULT]: 'default-token', [legacy]: 'legacy-token' };

// file: the text of server.json, or undefined for no file; before and after:
// the tokens by server.
const cases = [
  { name: 'no server.json', file: undefined, before: untouched, after: untouched },
  ...[`${DEFAULT}/`, DEFAULT.toUpperCase(), ` \t${DEFAULT}\n `].map((address) => ({
    name: `the default server written as ${JSON.stringify(address)}`,
    file: JSON.stringify({ server_url: address }),
    before: { [DEFAULT]: 'default-token', [address]: 'kept-token' },
    after: { [DEFAULT]: 'default-token', [address]: 'kept-token' },
  })),
  {
    name: 'a legacy address with a trailing slash moves the token stored under exactly that text',
    file: JSON.stringify({ server_url: `${legacy}/` }),
    before: { [`${legacy}/`]: 'slash-token', [legacy]: 'bare-token', [DEFAULT]: 'default-token' },
    after: { [DEFAULT]: 'slash-token', [legacy]: 'bare-token' },
  },
  {
    name: 'a legacy host with a port and a path',
    file: JSON.stringify({ server_url: `${legacy}:8443/api` }),
    before: { [`${legacy}:8443/api`]: 'old-token' },
    after: { [DEFAULT]: 'old-token' },
  },
  {
    name: 'a legacy host without a scheme',
    file: JSON.stringify({ server_url: LEGACY }),
    before: { [LEGACY]: 'old-token', [DEFAULT]: 'default-token' },
    after: { [DEFAULT]: 'old-token' },
  },
  {
    name: 'a legacy address with no token stored writes nothing',
    file: JSON.stringify({ server_url: legacy }),
    before: {},
    after: {},
  },
  ...[`http://${LEGACY}`, 'http://localhost:5173/', 'https://other.example', '', '   ', 'not a server'].map(
    (address) => ({
      name: `${JSON.stringify(address)} drops both tokens`,
      file: JSON.stringify({ server_url: address }),
      before: { [address]: 'old-token', [DEFAULT]: 'default-token' },
      after: {},
    })),
  ...['{"server_url":42}', '{}', '{"server_url":null}', 'not json', `["${legacy}","x"]`,
    `{"server_url":"${legacy}","server_url":"${legacy}"}`, `{"server_url":"${legacy}"} trailing`].map(
    (text) => ({
      name: `${text} is no address: the keychain is untouched`,
      file: text,
      before: untouched,
      after: untouched,
    })),
  {
    name: 'an object with further members is read normally',
    file: JSON.stringify({ theme: 'dark', server_url: legacy, window: [1, 2] }),
    before: { [legacy]: 'old-token' },
    after: { [DEFAULT]: 'old-token' },
  },
  {
    name: 'the one-element array form',
    file: JSON.stringify([legacy]),
    before: { [legacy]: 'old-token', [DEFAULT]: 'default-token' },
    after: { [DEFAULT]: 'old-token' },
  },
];

for (const [i, c] of cases.entries()) {
  test(c.name, async () => {
    fs.rmSync(configDir(), { recursive: true, force: true });
    if (c.file !== undefined) {
      fs.mkdirSync(configDir(), { recursive: true });
      fs.writeFileSync(serverJson(), c.file);
    }
    await seed(c.before);
    const servers = new Set([...Object.keys(c.before), ...Object.keys(c.after)]);

    await startAndStop(`case-${i}`);

    assert.deepEqual(await tokens(servers), c.after);
    assert.equal(fs.existsSync(serverJson()), false, 'server.json is gone (or never was)');
  });
}

// Root may delete any file in a folder it cannot write; only the immutable
// attribute stops it.
async function makeUndeletable(file) {
  if (process.getuid() !== 0) {
    fs.chmodSync(path.dirname(file), 0o555);
    return () => fs.chmodSync(path.dirname(file), 0o755);
  }
  await run('chattr', ['+i', file]);
  return () => run('chattr', ['-i', file]);
}

test('a server.json that cannot be deleted is read again at the next start, with the same outcome',
  async (t) => {
    fs.rmSync(configDir(), { recursive: true, force: true });
    fs.mkdirSync(configDir(), { recursive: true });
    fs.writeFileSync(serverJson(), JSON.stringify({ server_url: legacy }));
    let release;
    try {
      release = await makeUndeletable(serverJson());
    } catch (error) {
      t.skip(`this file system cannot keep a file from root: ${error.message}`);
      return;
    }
    try {
      for (const round of [1, 2]) {
        await seed({ [legacy]: `old-token-${round}`, [DEFAULT]: 'default-token' });
        await startAndStop(`undeletable-${round}`);
        assert.deepEqual(await tokens([legacy, DEFAULT]), { [DEFAULT]: `old-token-${round}` });
        assert.ok(fs.existsSync(serverJson()), 'the file is still there');
      }
    } finally {
      await release();
    }
  });
