// Processes a session starts: each is tracked by its pid and ended by it,
// TERM first and KILL after a grace period.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const GRACE_MS = 3000;
const live = new Set();

// Last resort when the runner itself goes away: nothing outlives it.
process.on('exit', () => {
  for (const child of live) {
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
});

export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `probe` until it returns something other than undefined/false.
export async function waitFor(what, probe, { timeout = 15000, interval = 100 } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false && value !== null) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const cause = lastError ? `: ${lastError.message}` : '';
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${cause}`);
    }
    await delay(interval);
  }
}

export class Child {
  constructor(name, proc, logFile) {
    this.name = name;
    this.proc = proc;
    this.pid = proc.pid;
    this.stdout = '';
    this.stderr = '';
    this.log = logFile ? fs.createWriteStream(logFile) : null;
    this.exited = new Promise((resolve) => {
      proc.on('exit', (code, signal) => {
        live.delete(this);
        this.result = { code, signal };
        resolve(this.result);
      });
    });
    // A failed exec reports through 'error' and never 'exit'.
    proc.on('error', (error) => {
      live.delete(this);
      this.stderr += `${error.message}\n`;
      this.result = { code: null, signal: null, error };
    });
    const collect = (stream, key) => {
      if (!stream) return;
      stream.setEncoding('utf8');
      stream.on('data', (text) => {
        this[key] += text;
        this.log?.write(text);
      });
    };
    collect(proc.stdout, 'stdout');
    collect(proc.stderr, 'stderr');
  }

  get running() {
    return this.result === undefined;
  }

  // Resolves with { code, signal }, or rejects after `timeout`.
  async waitExit(timeout = 15000) {
    let timer;
    const expired = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${this.name} still running after ${timeout} ms`)), timeout);
    });
    try {
      return await Promise.race([this.exited, expired]);
    } finally {
      clearTimeout(timer);
    }
  }

  async stop(grace = GRACE_MS) {
    if (!this.running) return this.result;
    signal(this.pid, 'SIGTERM');
    try {
      return await this.waitExit(grace);
    } catch {
      signal(this.pid, 'SIGKILL');
      return this.exited;
    }
  }
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
    return true;
  } catch {
    return false;
  }
}

// Starts `command`; `stdio` may ask for extra pipes (Xvfb's -displayfd).
export function startProcess(name, command, args, { env, cwd, logDir, stdio } = {}) {
  const proc = spawn(command, args, {
    env,
    cwd,
    stdio: stdio ?? ['ignore', 'pipe', 'pipe'],
  });
  const logFile = logDir ? path.join(logDir, `${name}.log`) : null;
  const child = new Child(name, proc, logFile);
  if (proc.pid !== undefined) live.add(child);
  return child;
}

// Processes carrying `marker` in their environment: whatever a session's
// children started in turn (services the bus activated, web processes).
export function processesWithEnv(marker) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const environ = fs.readFileSync(`/proc/${entry}/environ`, 'latin1');
      if (!environ.split('\0').includes(marker)) continue;
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'latin1').split('\0').join(' ').trim();
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      // A zombie is already dead; its parent has yet to reap it.
      if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue;
      found.push({ pid: Number(entry), cmdline });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// Ends the given pids: TERM, then KILL for those still there after the grace.
export async function endPids(pids, grace = GRACE_MS) {
  const alive = (pid) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  for (const pid of pids) signal(pid, 'SIGTERM');
  const deadline = Date.now() + grace;
  while (pids.some(alive) && Date.now() < deadline) await delay(50);
  for (const pid of pids.filter(alive)) signal(pid, 'SIGKILL');
}
