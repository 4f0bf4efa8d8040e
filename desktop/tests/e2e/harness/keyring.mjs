// The session's keyring seen through secret-tool, the way a user's own tools
// see it: items are found by their attributes alone.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

const flatten = (attributes) => Object.entries(attributes).flat();

export class Keyring {
  constructor(session) {
    this.env = session.env;
  }

  store(attributes, secret, label = 'e2e') {
    return new Promise((resolve, reject) => {
      const child = spawn('secret-tool', ['store', `--label=${label}`, ...flatten(attributes)], {
        env: this.env,
        stdio: ['pipe', 'ignore', 'pipe'],
      });
      let stderr = '';
      child.stderr.on('data', (d) => { stderr += d; });
      child.on('error', reject);
      child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`secret-tool store: ${stderr}`))));
      child.stdin.end(secret);
    });
  }

  // The secret, or null when no item matches.
  async lookup(attributes) {
    try {
      const { stdout } = await run('secret-tool', ['lookup', ...flatten(attributes)], { env: this.env });
      return stdout;
    } catch (error) {
      if (error.code === 1 && !error.stderr) return null;
      throw error;
    }
  }

  async clear(attributes) {
    await run('secret-tool', ['clear', ...flatten(attributes)], { env: this.env }).catch((error) => {
      if (error.code !== 1) throw error;
    });
  }

  // How many items match; secret-tool prints one "[path]" line per item.
  async count(attributes) {
    const { stdout } = await run('secret-tool', ['search', '--all', ...flatten(attributes)], { env: this.env })
      .catch((error) => (error.code === 1 ? { stdout: '' } : Promise.reject(error)));
    return stdout.split('\n').filter((line) => line.startsWith('[')).length;
  }
}
