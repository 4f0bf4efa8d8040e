// Where the server is. In the desktop shell the address comes from the global
// the shell sets before any script runs; elsewhere requests go to the page's
// own origin.
import { hasBridge } from '../platform/bridge';

export function apiBaseFrom(injected: unknown, inDesktopShell: boolean): string {
  if (!inDesktopShell || typeof injected !== 'string') return '';
  return injected.replace(/\/+$/, '');
}

// Read once, when this module loads.
export const apiBase = apiBaseFrom(
  typeof window === 'undefined' ? undefined : window.__QUIRPAD_API_URL__,
  hasBridge(),
);

export function apiUrl(path: string, base = apiBase): string {
  return `${base}/api${path}`;
}

// Sockets: the base with "http" turned into "ws"; with no base, the page's own host.
export function wsUrl(path: string, base = apiBase): string {
  if (base) return base.replace(/^http/, 'ws') + path;
  const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
  return `${scheme}//${window.location.host}${path}`;
}
