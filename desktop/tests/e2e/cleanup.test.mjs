// A session leaves nothing behind: no process, no folder, nothing in the real home.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { QUICK_TITLE, Session } from './harness/session.mjs';
import { X11 } from './harness/x11.mjs';

// Folders of the real home that tools keep their own caches in.
const NOT_OURS = new Set(['.npm', '.cargo', '.rustup', '.pyenv', '.claude']);

// Path → modification time of the real home, a few levels deep.
function snapshot(dir, depth = 3, into = new Map()) {
  let entries;
  try {
    entries = fs.readdirSync(dir, { withFileTypes: true });
  } catch {
    return into;
  }
  for (const entry of entries) {
    if (depth === 3 && NOT_OURS.has(entry.name)) continue;
    const p = path.join(dir, entry.name);
    try {
      into.set(p, fs.lstatSync(p).mtimeMs);
    } catch {
      continue;
    }
    if (entry.isDirectory() && depth > 1) snapshot(p, depth - 1, into);
  }
  return into;
}

const realHome = os.userInfo().homedir;
const homeBefore = snapshot(realHome);
const session = new Session('cleanup');
after(() => session.close());

test('the shell with both windows open, then the session closed, leaves nothing behind', async () => {
  await session.open();
  const x = new X11(session);
  const shell = await session.launch();
  await x.waitForWindow('Larkspin');
  await x.key('alt+ctrl+n');
  await x.waitForWindow(QUICK_TITLE);
  // Both pages loaded: their web processes run.
  for (const label of ['main', 'quick']) (await connectWindow(shell.inspectorPort, label)).close();

  await session.close();

  assert.deepEqual(session.children.filter((c) => c.running).map((c) => c.name), []);
  assert.deepEqual(session.strays, [], 'processes of the session outlived it');
  assert.ok(!fs.existsSync(session.root), `${session.root} is still there`);

  const changed = [...snapshot(realHome)]
    .filter(([p, mtime]) => homeBefore.get(p) !== mtime)
    .map(([p]) => p);
  assert.deepEqual(changed, [], 'written to the real home');
});
