// One desktop session per test file: private folders, an X server, a D-Bus
// session bus, an unlocked keyring and a window manager, all in a temp folder
// that is removed at the end. Nothing reads or writes the real home.
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { after, before } from 'node:test';
import { promisify } from 'node:util';

import { artifactsDir, shellPath } from './build.mjs';
import { endPids, processesWithEnv, startProcess, waitFor } from './processes.mjs';
import { checkSanitizerReports, sanitizerEnv } from './sanitizers.mjs';
import { X11 } from './x11.mjs';

const run = promisify(execFile);

export const KEYRING_PASSWORD = 'e2e-keyring';
export const MAIN_TITLE = 'Larkspin';
export const QUICK_TITLE = 'Quick Capture';

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb writes the display number it chose to the descriptor given with -displayfd.
function readDisplayNumber(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    const pipe = child.proc.stdio[3];
    pipe.setEncoding('utf8');
    pipe.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(Number(text.trim()));
    });
    child.exited.then(() => reject(new Error(`Xvfb ended early: ${child.stderr.trim()}`)));
  });
}

function readLine(stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on('end', () => reject(new Error(`${what} ended without a line`)));
  });
}

export class Session {
  constructor(name) {
    this.name = name;
    this.children = [];
    this.strays = [];
  }

  // The folder layout and the environment every later process gets.
  #prepare() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), `larkspin-e2e-${this.name}-`));
    const dir = (...parts) => {
      const p = path.join(this.root, ...parts);
      fs.mkdirSync(p, { recursive: true });
      return p;
    };
    this.home = dir('home');
    this.configHome = dir('config');
    this.dataHome = dir('data');
    this.cacheHome = dir('cache');
    this.runtimeDir = dir('runtime');
    fs.chmodSync(this.runtimeDir, 0o700);
    this.tmp = dir('tmp');
    // Output of every process, kept after the session for a look at failures.
    this.logDir = path.join(artifactsDir(), this.name);
    fs.rmSync(this.logDir, { recursive: true, force: true });
    fs.mkdirSync(this.logDir);
    this.marker = `LARKSPIN_E2E_SESSION=${this.root}`;
    this.env = {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      HOME: this.home,
      TMPDIR: this.tmp,
      XDG_CONFIG_HOME: this.configHome,
      XDG_DATA_HOME: this.dataHome,
      XDG_CACHE_HOME: this.cacheHome,
      XDG_RUNTIME_DIR: this.runtimeDir,
      GDK_BACKEND: 'x11',
      // Without it GTK asks the bus for an accessibility bus of its own.
      NO_AT_BRIDGE: '1',
      LARKSPIN_E2E_SESSION: this.root,
    };
  }

  start(name, command, args, options = {}) {
    const child = startProcess(name, command, args, {
      env: this.env,
      cwd: this.home,
      logDir: this.logDir,
      ...options,
    });
    this.children.push(child);
    return child;
  }

  async open() {
    this.#prepare();
    await this.#startX();
    await this.#startBus();
    await this.#startKeyring();
    await this.#startWindowManager();
    return this;
  }

  async #startX() {
    const xvfb = this.start('xvfb', 'Xvfb',
      ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    this.displayNumber = await readDisplayNumber(xvfb);
    this.display = `:${this.displayNumber}`;
    this.env.DISPLAY = this.display;
  }

  async #startBus() {
    const bus = this.start('dbus', 'dbus-daemon', [
      '--session', '--nofork', '--print-address',
      `--address=unix:path=${path.join(this.runtimeDir, 'bus')}`,
    ]);
    this.env.DBUS_SESSION_BUS_ADDRESS = await readLine(bus.proc.stdout, 'dbus-daemon');
  }

  async hasBusOwner(name) {
    const { stdout } = await run('dbus-send', [
      '--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner', `string:${name}`,
    ], { env: this.env });
    return /boolean true/.test(stdout);
  }

  async #startKeyring() {
    const keyring = this.start('keyring', 'gnome-keyring-daemon',
      ['--foreground', '--unlock', '--components=secrets'],
      { stdio: ['pipe', 'pipe', 'pipe'] });
    keyring.proc.stdin.end(KEYRING_PASSWORD);
    await waitFor('the keyring on the session bus', () => this.hasBusOwner('org.freedesktop.secrets'));
  }

  async #startWindowManager() {
    this.start('openbox', 'openbox', ['--sm-disable']);
    await waitFor('the window manager', async () => {
      await run('wmctrl', ['-m'], { env: this.env });
      return true;
    });
  }

  // Starts the shell (or its test variant, or a program file at `path`) with
  // the inspector server on a free port. `name` tells launches apart in the logs.
  async launch({ exe = 'larkspin', path: program = shellPath(exe), args = [], name = exe } = {}) {
    const port = await freePort();
    const child = startProcess(name, program, args, {
      env: { ...this.env, ...sanitizerEnv(this.logDir), WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
      cwd: this.home,
      logDir: this.logDir,
    });
    this.children.push(child);
    child.inspectorPort = port;
    return child;
  }

  // Ends what was started, newest first, then whatever carries the session's
  // mark (processes that children started in turn), and removes the folder.
  async close() {
    for (const child of [...this.children].reverse()) await child.stop();
    // Helpers of a stopped process (web processes) notice and end on their own.
    try {
      await waitFor('helpers to end', () => processesWithEnv(this.marker).length === 0, { timeout: 3000 });
    } catch {
      // those left are strays
    }
    this.strays = processesWithEnv(this.marker);
    await endPids(this.strays.map((p) => p.pid));
    if (this.root) fs.rmSync(this.root, { recursive: true, force: true });
    checkSanitizerReports(this.logDir);
  }
}

// Registers the hooks of a test file: one session for all its tests, closed
// (every process ended, the folder removed) even when a test fails. `setup`
// and `teardown` run after the session opens and before it closes.
export function useSession(name, { setup, teardown } = {}) {
  const context = {};
  before(async () => {
    context.session = new Session(name);
    await context.session.open();
    context.x = new X11(context.session);
    await setup?.(context);
  });
  after(async () => {
    try {
      await teardown?.(context);
    } finally {
      await context.session?.close();
    }
  });
  return context;
}

// Starts the shell and waits for its main window.
export async function startShell(context, { exe = 'larkspin', name = exe, path, args } = {}) {
  const shell = await context.session.launch({ exe, name, path, args });
  try {
    shell.mainWindow = await context.x.waitForWindow(MAIN_TITLE);
  } catch (error) {
    error.message += `\n${name} ${shell.running ? 'is running' : 'has ended'}; its errors:\n${shell.stderr}`;
    throw error;
  }
  return shell;
}
