import { describe, expect, it } from 'vitest';
import { apiBaseFrom, apiUrl, wsUrl } from './base';

describe('the API base', () => {
  it.each<[string, unknown, boolean, string]>([
    ['the shell\u2019s address', 'https://sync.larkspin.cloud', true, 'https://sync.larkspin.cloud'],
    ['trailing slashes removed', 'https://sync.larkspin.cloud///', true, 'https://sync.larkspin.cloud'],
    ['a loopback address', 'http://127.0.0.1:8787/', true, 'http://127.0.0.1:8787'],
    ['a missing global', undefined, true, ''],
    ['a global that is not a string', { url: 'https://x.example' }, true, ''],
    ['a page outside the shell', 'https://sync.larkspin.cloud', false, ''],
  ])('%s', (_, injected, inShell, base) => {
    expect(apiBaseFrom(injected, inShell)).toBe(base);
  });

  it('puts requests under /api and sockets on ws', () => {
    expect(apiUrl('/workspaces', 'https://s.example')).toBe('https://s.example/api/workspaces');
    expect(apiUrl('/workspaces', '')).toBe('/api/workspaces');
    expect(wsUrl('/collab', 'https://s.example')).toBe('wss://s.example/collab');
    expect(wsUrl('/api/events', 'http://127.0.0.1:8787')).toBe('ws://127.0.0.1:8787/api/events');
    expect(wsUrl('/collab', '')).toBe(`ws://${window.location.host}/collab`);
  });
});
