// The browser implementation, and the fallback for whatever a host lacks.
import { kv } from './kv';
import type { Platform } from './types';

// Without Web Locks the lock still holds within this page.
const localLocks = new Map<string, Promise<unknown>>();
function withLocalLock<T>(name: string, fn: () => Promise<T>): Promise<T> {
  const before = localLocks.get(name) ?? Promise.resolve();
  const run = before.then(fn, fn);
  const settled = run.catch(() => undefined);
  localLocks.set(name, settled);
  void settled.then(() => {
    if (localLocks.get(name) === settled) localLocks.delete(name);
  });
  return run;
}

export const webPlatform: Platform = {
  kind: 'web',
  init: async () => {},
  kv,
  // A browser has nothing safer than the page's own storage.
  secureStorage: {
    get: async (key) => kv.get(key),
    set: async (key, value) => kv.set(key, value),
    remove: async (key) => kv.remove(key),
  },
  notifications: {
    isAllowed: () => typeof Notification !== 'undefined' && Notification.permission === 'granted',
    request: async () => typeof Notification !== 'undefined' && (await Notification.requestPermission()) === 'granted',
    show: async (title, body) => {
      if (typeof Notification !== 'undefined') new Notification(title, { body });
    },
  },
  openExternal: async (url) => {
    window.open(url, '_blank', 'noopener,noreferrer');
  },
  deepLinks: { subscribe: () => () => {} },
  print: async () => window.print(),
  withLock: (name, fn) =>
    typeof navigator !== 'undefined' && navigator.locks
      ? (navigator.locks.request(name, () => fn()) as Promise<Awaited<ReturnType<typeof fn>>>)
      : withLocalLock(name, fn),
  isHidden: () => document.visibilityState === 'hidden',
  focus: async () => window.focus(),
};
