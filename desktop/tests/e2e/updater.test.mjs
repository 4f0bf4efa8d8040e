// The signed updater end to end: the test variant of the shell, installed in a
// scratch folder, checks a release manifest on its loopback address, where a
// server of this test publishes updates signed with Debian's minisign. A good
// update replaces the program and the restart runs it; every bad one fails
// and leaves the installed program byte for byte as it was.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { buildDir, shellPath } from './harness/build.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { waitFor } from './harness/processes.mjs';
import { startShell, useSession } from './harness/session.mjs';

const run = promisify(execFile);
const settings = JSON.parse(fs.readFileSync(path.join(buildDir(), 'desktop', 'e2e-updater.json'), 'utf8'));
const MANIFEST_PATH = new URL(settings.endpoint).pathname;
const FILE_PATH = '/download/larkspin-linux-x86_64';
const CHANNEL = 5;

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

let program;        // the installed program file
let original;       // its bytes as installed
let server;
let scenario;       // what the server answers now
let shell;
let main;

const ctx = useSession('updater', { setup, teardown });

async function setup() {
  const bin = path.join(ctx.session.root, 'opt', 'bin');
  fs.mkdirSync(path.join(bin, 'webext'), { recursive: true });
  program = path.join(bin, 'larkspin');
  fs.copyFileSync(shellPath('larkspin_e2e_updater'), program);
  fs.chmodSync(program, 0o755);
  for (const f of fs.readdirSync(path.join(buildDir(), 'desktop', 'webext'))) {
    fs.copyFileSync(path.join(buildDir(), 'desktop', 'webext', f), path.join(bin, 'webext', f));
  }
  original = fs.readFileSync(program);
  server = await startUpdateServer();
  shell = await startShell(ctx, { path: program, name: 'installed' });
  main = await connectWindow(shell.inspectorPort, 'main');
}

async function teardown() {
  main?.close();
  await new Promise((resolve) => {
    server?.closeAllConnections();
    server ? server.close(() => resolve()) : resolve();
  });
}

function startUpdateServer() {
  const { hostname, port } = new URL(settings.origin);
  const srv = http.createServer((req, res) => {
    const answer = req.url === MANIFEST_PATH ? scenario.manifest : req.url === FILE_PATH ? scenario.file : null;
    if (!answer) return res.writeHead(404).end();
    if (answer.status !== 200) return res.writeHead(answer.status, answer.headers).end('no');
    const body = Buffer.from(answer.body);
    res.writeHead(200, { 'Content-Length': body.length, 'Content-Type': 'application/octet-stream' });
    if (answer.cutAt === undefined) return res.end(body);
    // Half the promised bytes, then the connection goes.
    res.write(body.subarray(0, answer.cutAt), () => res.socket.destroy());
  });
  return new Promise((resolve, reject) => {
    srv.once('error', reject);
    srv.listen(port, hostname, () => resolve(srv));
  });
}

async function sign(bytes, { key = settings.secretKey, legacy = false } = {}) {
  const dir = fs.mkdtempSync(path.join(ctx.session.tmp, 'sign-'));
  const file = path.join(dir, 'update');
  fs.writeFileSync(file, bytes);
  await run('minisign', ['-S', ...(legacy ? ['-l'] : []), '-s', key, '-m', file, '-x', `${file}.minisig`,
    '-t', 'larkspin e2e update']);
  return fs.readFileSync(`${file}.minisig`).toString('base64');
}

function manifest({ version = '9.0.0', signature, url = `${settings.origin}${FILE_PATH}`, omit } = {}) {
  const entry = { url, signature };
  const whole = { version, notes: 'Fixes', pub_date: '2025-01-31T12:00:00Z', platforms: { 'linux-x86_64': entry } };
  if (omit === 'version') delete whole.version;
  if (omit === 'url') delete entry.url;
  if (omit === 'signature') delete entry.signature;
  return { status: 200, body: JSON.stringify(whole) };
}

// check, then download_and_install while pulling the progress channel.
function updateFromPage() {
  return main.evaluate(`(async () => {
    const ipc = window.__PLATFORM_IPC__;
    let update;
    try { update = await ipc.invoke('plugin:updater|check'); }
    catch (e) { return { stage: 'check', error: String(e) }; }
    if (update === null) return { stage: 'check', update };
    const done = ipc.invoke('plugin:updater|download_and_install', { rid: update.rid, onEvent: ${CHANNEL} });
    const events = [];
    for (;;) {
      const batch = await ipc.invoke('plugin:__platform|fetch_channel_data', { channel: ${CHANNEL} });
      if (batch === null) break;
      events.push(...batch);
    }
    try { await done; return { stage: 'installed', update, events }; }
    catch (e) { return { stage: 'install', update, events, error: String(e) }; }
  })()`, { timeout: 120000 });
}

test('every bad update fails and leaves the installed program as it was', async () => {
  const good = Buffer.concat([original, Buffer.from('\nlarkspin e2e update\n')]);
  const flipped = Buffer.from(good);
  flipped[flipped.length >> 1] ^= 0x01;
  const otherKey = path.join(ctx.session.tmp, 'other.key');
  await run('minisign', ['-G', '-W', '-p', path.join(ctx.session.tmp, 'other.pub'), '-s', otherKey]);
  const signature = await sign(good);
  const file = { status: 200, body: good };

  const cases = [
    { name: 'one flipped byte', manifest: manifest({ signature }), file: { status: 200, body: flipped },
      stage: 'install', error: /does not match the file/ },
    { name: 'signed with another key', manifest: manifest({ signature: await sign(good, { key: otherKey }) }),
      file, stage: 'install', error: /made with key [0-9A-F]{16}, not with the trusted key/ },
    { name: 'signature not base64', manifest: manifest({ signature: '@@ not base64 @@' }), file,
      stage: 'install', error: /not valid base64/ },
    { name: 'manifest without a version', manifest: manifest({ signature, omit: 'version' }), file,
      stage: 'check', error: /missing field `version`/ },
    { name: 'manifest without a url', manifest: manifest({ signature, omit: 'url' }), file,
      stage: 'check', error: /missing field `url`/ },
    { name: 'manifest without a signature', manifest: manifest({ signature, omit: 'signature' }), file,
      stage: 'check', error: /missing field `signature`/ },
    { name: 'a lower version', manifest: manifest({ signature, version: '1.0.0' }), file, stage: 'check' },
    { name: 'the same version', manifest: manifest({ signature, version: '1.5.37' }), file, stage: 'check' },
    { name: 'manifest 404', manifest: { status: 404 }, file, stage: 'check', error: /HTTP 404/ },
    { name: 'manifest 500', manifest: { status: 500 }, file, stage: 'check', error: /HTTP 500/ },
    // A redirect may lead only to https, even from the loopback host.
    { name: 'manifest redirected to plain http', file, stage: 'check', error: /is not https/,
      manifest: { status: 302, headers: { Location: 'http://example.com/latest.json' } } },
    { name: 'manifest redirected to the loopback host', file, stage: 'check', error: /is not https/,
      manifest: { status: 301, headers: { Location: MANIFEST_PATH } } },
    { name: 'manifest over its limit', manifest: { status: 200, body: ' '.repeat(2 << 20) }, file,
      stage: 'check', error: /is larger than 1048576 bytes/ },
    { name: 'update file 404', manifest: manifest({ signature }), file: { status: 404 }, stage: 'install',
      error: /HTTP 404/ },
    { name: 'download cut short', manifest: manifest({ signature }),
      file: { status: 200, body: good, cutAt: good.length >> 1 }, stage: 'install', error: /could not fetch/ },
  ];
  for (const c of cases) {
    scenario = c;
    const result = await updateFromPage();
    assert.equal(result.stage, c.stage, `${c.name}: ${JSON.stringify(result)}`);
    if (c.error) assert.match(result.error, c.error, c.name);
    else assert.equal(result.update, null, c.name);
    assert.equal(sha256(fs.readFileSync(program)), sha256(original), `${c.name} changed the program`);
    assert.deepEqual(fs.readdirSync(path.dirname(program)).sort(), ['larkspin', 'webext'], c.name);
  }
});

test('a good update is installed with its progress shown, and the restart runs it', async () => {
  const update = Buffer.concat([original, Buffer.from('\nlarkspin e2e update\n')]);
  scenario = { manifest: manifest({ signature: await sign(update) }), file: { status: 200, body: update } };
  const result = await updateFromPage();
  assert.equal(result.stage, 'installed', JSON.stringify(result));
  assert.equal(result.update.version, '9.0.0');
  assert.equal(result.update.currentVersion, '1.5.37');
  assert.equal(result.update.body, 'Fixes');
  assert.equal(result.update.date, '2025-01-31T12:00:00Z');
  const names = result.events.map((e) => e.event);
  assert.equal(names[0], 'Started');
  assert.equal(names.at(-1), 'Finished');
  assert.equal(result.events[0].data.contentLength, update.length);
  const received = result.events.filter((e) => e.event === 'Progress').reduce((n, e) => n + e.data.chunkLength, 0);
  assert.equal(received, update.length);
  assert.equal(sha256(fs.readFileSync(program)), sha256(update));
  assert.equal(fs.statSync(program).mode & 0o777, 0o755);

  // The old program keeps running until the page asks for the restart.
  // The page goes with the old program, maybe before its answer does.
  await main.evaluate("(window.__PLATFORM_IPC__.invoke('plugin:process|restart'), true)").catch(() => {});
  main.close();
  main = await connectWindow(shell.inspectorPort, 'main', { timeout: 30000 });
  assert.ok(shell.running, 'the same process went on in the new program');
  await waitFor('the new program to run', () => fs.readlinkSync(`/proc/${shell.pid}/exe`) === program);
  assert.equal(sha256(fs.readFileSync(`/proc/${shell.pid}/exe`)), sha256(update));
  assert.equal(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);
  const state = path.join(ctx.session.configHome, 'com.kestrelux.larkspin', '.window-state.json');
  assert.ok(fs.existsSync(state), 'the window state is saved before the restart');
});
