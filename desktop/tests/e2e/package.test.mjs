// The shell as a desktop application: installed into a scratch prefix it runs
// with its page bridge, its desktop entry is valid and makes it the handler of
// larkspin: links, and the Debian package declares what it links against.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { buildDir } from './harness/build.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { startShell, useSession } from './harness/session.mjs';

const run = promisify(execFile);
const ENTRY = 'com.kestrelux.larkspin.desktop';

let prefix;
const ctx = useSession('package', {
  async setup() {
    prefix = path.join(ctx.session.root, 'prefix');
    await run('cmake', ['--install', buildDir(), '--prefix', prefix]);
  },
});

const entryFile = () => path.join(prefix, 'share', 'applications', ENTRY);

test('the installed shell runs from its prefix with its page bridge', async () => {
  const shell = await startShell(ctx, { path: path.join(prefix, 'bin', 'larkspin'), name: 'installed' });
  const main = await connectWindow(shell.inspectorPort, 'main');
  try {
    assert.equal(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:window|is_visible")'), true);
  } finally {
    main.close();
  }
  // The desktop matches the windows to the entry by their class.
  const wmClass = await ctx.x.property(shell.mainWindow, 'WM_CLASS');
  const startupClass = /^StartupWMClass=(.*)$/m.exec(fs.readFileSync(entryFile(), 'utf8'))[1];
  assert.match(wmClass, new RegExp(`, "${startupClass}"$`, 'm'));
  await shell.stop();
});

test('a program without its web-process extension refuses to start and says why', async () => {
  const lone = path.join(ctx.session.root, 'lone');
  fs.mkdirSync(lone);
  fs.copyFileSync(path.join(prefix, 'bin', 'larkspin'), path.join(lone, 'larkspin'));
  fs.chmodSync(path.join(lone, 'larkspin'), 0o755);
  const shell = await ctx.session.launch({ path: path.join(lone, 'larkspin'), name: 'without-extension' });
  const { code } = await shell.waitExit(15000);
  assert.notEqual(code, 0);
  assert.match(shell.stderr, /web-process extension liblarkspin_webext\.so is in neither/);
});

test('the desktop entry is valid, names the icons installed, and handles larkspin: links', async () => {
  const { stdout, stderr } = await run('desktop-file-validate', [entryFile()]);
  assert.equal(stdout + stderr, '');
  const entry = fs.readFileSync(entryFile(), 'utf8');
  assert.match(entry, /^Exec=larkspin %u$/m);
  assert.match(entry, /^MimeType=x-scheme-handler\/larkspin;$/m);
  const icon = /^Icon=(.*)$/m.exec(entry)[1];
  for (const size of ['32x32', '128x128', '256x256']) {
    assert.ok(fs.existsSync(path.join(prefix, 'share', 'icons', 'hicolor', size, 'apps', `${icon}.png`)), size);
  }

  // As a desktop does once the entry is installed.
  const env = { ...ctx.session.env, XDG_DATA_DIRS: path.join(prefix, 'share') };
  delete env.XDG_CURRENT_DESKTOP;
  await run('update-desktop-database', [path.join(prefix, 'share', 'applications')], { env });
  const { stdout: handler } = await run('xdg-mime', ['query', 'default', 'x-scheme-handler/larkspin'], { env });
  assert.equal(handler.trim(), ENTRY);
});

test('the Debian package holds the installed files and declares its libraries', async () => {
  const out = path.join(ctx.session.root, 'deb');
  await run('cpack', ['-G', 'DEB', '-B', out, '--config', path.join(buildDir(), 'CPackConfig.cmake')],
    { maxBuffer: 16 << 20 });
  const [deb] = fs.readdirSync(out).filter((f) => f.endsWith('.deb'));
  assert.ok(deb, 'no package made');
  const { stdout: depends } = await run('dpkg-deb', ['-f', path.join(out, deb), 'Depends']);
  for (const lib of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsoup-3.0-0', 'libsodium23']) {
    assert.match(depends, new RegExp(`\\b${lib}\\b`), depends);
  }
  const { stdout: files } = await run('dpkg-deb', ['-c', path.join(out, deb)]);
  for (const file of ['./usr/bin/larkspin', `./usr/share/applications/${ENTRY}`,
    './usr/lib/larkspin/webext/liblarkspin_webext.so',
    './usr/share/icons/hicolor/256x256/apps/com.kestrelux.larkspin.png']) {
    assert.ok(files.includes(file), `${file} is not in the package:\n${files}`);
  }
});
