// Where the build put things, and the build settings the tests compare with.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');

export function buildDir() {
  return process.env.LARKSPIN_BUILD_DIR ?? path.join(repoRoot, 'build');
}

export function shellPath(exe = 'larkspin') {
  return path.join(buildDir(), 'desktop', exe);
}

export function artifactsDir() {
  const dir = path.join(buildDir(), 'e2e-artifacts');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// One entry of CMakeCache.txt ("NAME:TYPE=value").
export function cmakeCacheValue(name) {
  const text = fs.readFileSync(path.join(buildDir(), 'CMakeCache.txt'), 'utf8');
  for (const line of text.split('\n')) {
    const match = /^([^#/:=][^:=]*):[A-Z]+=(.*)$/.exec(line);
    if (match && match[1] === name) return match[2];
  }
  throw new Error(`${name} is not in CMakeCache.txt`);
}

// The server address each executable was built with: the product's default,
// or the test variant's loopback stand-in.
export function serverUrlOf(exe) {
  return cmakeCacheValue(exe === 'larkspin_e2e' ? 'LARKSPIN_E2E_SERVER_URL' : 'LARKSPIN_DEFAULT_SERVER_URL');
}
