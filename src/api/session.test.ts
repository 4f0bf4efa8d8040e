import { fake } from '../test/fakeBridge';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialState, useStore } from '../store/app';
import { fakeServer, json } from '../test/fakeServer';
import { get, isSignedOut } from './client';
import { NETWORK_FAILURE } from './errors';
import { REFRESH_LOCK, refreshSession, signIn, signOut } from './session';
import { REFRESH_TOKEN_KEY } from './tokenStore';

const USER = { id: 'u1', name: 'Ada', email: 'ada@example.test' };
const locks: string[] = [];
Object.defineProperty(navigator, 'locks', {
  configurable: true,
  value: { request: (name: string, fn: () => Promise<unknown>) => (locks.push(name), fn()) },
});

// A server that rotates the refresh token on every refresh and takes only the
// latest access token.
function rotatingServer() {
  let serial = 0;
  let refreshToken = 'r0';
  let accessToken = '';
  const server = fakeServer({
    'POST /auth/refresh': ({ refreshToken: sent }) => {
      if (sent !== refreshToken) return json(401, { message: 'Session expired.' });
      serial++;
      refreshToken = `r${serial}`;
      accessToken = `a${serial}`;
      return { accessToken, refreshToken, expiresIn: 900, user: USER };
    },
    'POST /auth/login': ({ password }) =>
      password === 'right' ? ((accessToken = 'a-login'), { accessToken, refreshToken: 'r-login', user: USER }) : json(401, { message: 'Wrong password.' }),
    'POST /auth/logout': () => json(204),
    'GET /workspaces': (_, { authorization }) =>
      authorization === `Bearer ${accessToken}` ? [{ id: 'w1', name: 'Home' }] : json(401, { message: 'Expired.' }),
  });
  return { ...server, expireAccess: () => (accessToken = 'gone'), revoke: () => (refreshToken = 'revoked') };
}

beforeEach(async () => {
  fake.reset();
  useStore.set({ ...initialState });
  // No session from an earlier test.
  fakeServer({ 'POST /auth/refresh': () => json(401) });
  await refreshSession();
  locks.length = 0;
});
afterEach(() => vi.unstubAllGlobals());

describe('refreshing the session', () => {
  it('reads the stored token under the lock, sends it, and stores the rotated one', async () => {
    const server = rotatingServer();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    const session = await refreshSession();
    expect(session?.accessToken).toBe('a1');
    expect(locks).toEqual([REFRESH_LOCK]);
    expect(server.to('POST', '/auth/refresh').map((r) => r.body)).toEqual([{ refreshToken: 'r0' }]);
    expect(fake.argsOf('secure_set')).toEqual([{ key: 'quirpad.refreshToken', value: 'r1' }]);
    expect(useStore.get().user).toEqual(USER);
  });

  it('with no stored token is signed out without asking the server', async () => {
    const server = rotatingServer();
    expect(await refreshSession()).toBeNull();
    expect(server.requests).toEqual([]);
    expect(useStore.get()).toMatchObject({ user: null, sessionChecked: true });
  });

  it('removes a refused token that is still the one stored', async () => {
    const server = rotatingServer();
    server.revoke();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    expect(await refreshSession()).toBeNull();
    expect(fake.argsOf('secure_remove')).toEqual([{ key: 'quirpad.refreshToken' }]);
    expect(fake.secrets.has(REFRESH_TOKEN_KEY)).toBe(false);
  });

  it('keeps a token that another window stored while the refused one was out', async () => {
    const server = rotatingServer();
    server.revoke();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    fake.on('secure_get', ({ key }) => {
      const value = fake.secrets.get(key as string) ?? null;
      // The other window's sign-in lands after this read.
      fake.secrets.set(REFRESH_TOKEN_KEY, 'r-other-window');
      return value;
    });
    expect(await refreshSession()).toBeNull();
    expect(fake.argsOf('secure_remove')).toEqual([]);
    expect(fake.secrets.get(REFRESH_TOKEN_KEY)).toBe('r-other-window');
  });

  it.each<[string, () => void, string]>([
    ['the server unreachable', () => vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Load failed')))), NETWORK_FAILURE],
    ['the server failing', () => fakeServer({ 'POST /auth/refresh': () => json(503, { message: 'Down for maintenance.' }) }), 'Down for maintenance.'],
    ['the keyring failing', () => fake.on('secure_get', () => Promise.reject('Couldn\u2019t access platform secure storage: locked')), 'Couldn\u2019t access platform secure storage: locked'],
  ])('fails with %s and keeps the token', async (_, arrange, text) => {
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    arrange();
    await expect(refreshSession()).rejects.toSatisfy((e: unknown) => String(e instanceof Error ? e.message : e) === text);
    expect(fake.argsOf('secure_remove')).toEqual([]);
  });

  it('runs once for requests that need it at the same time', async () => {
    const server = rotatingServer();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    await Promise.all([get('/workspaces'), get('/workspaces'), get('/workspaces')]);
    expect(server.to('POST', '/auth/refresh')).toHaveLength(1);
  });
});

describe('requests and 401', () => {
  it('renew the access token once and repeat the request', async () => {
    const server = rotatingServer();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    await get('/workspaces');
    server.expireAccess();
    expect(await get('/workspaces')).toEqual([{ id: 'w1', name: 'Home' }]);
    expect(server.requests.map((r) => `${r.method} ${r.path} ${r.authorization ?? ''}`)).toEqual([
      'POST /auth/refresh ',
      'GET /workspaces Bearer a1',
      'GET /workspaces Bearer a1',
      'POST /auth/refresh ',
      'GET /workspaces Bearer a2',
    ]);
    expect(fake.secrets.get(REFRESH_TOKEN_KEY)).toBe('r2');
  });

  it('fail as signed out when the renewal is refused', async () => {
    const server = rotatingServer();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    await get('/workspaces');
    server.expireAccess();
    server.revoke();
    const error = await get('/workspaces').catch((e) => e);
    expect(isSignedOut(error)).toBe(true);
    expect(useStore.get().user).toBeNull();
    expect(fake.secrets.has(REFRESH_TOKEN_KEY)).toBe(false);
  });

  it('carry the server\u2019s error record', async () => {
    fakeServer({
      'POST /auth/refresh': () => ({ accessToken: 'a', refreshToken: 'r', user: USER }),
      'GET /workspaces': () =>
        new Response(JSON.stringify({ error: { message: 'Something broke.', code: 'internal' } }), {
          status: 500,
          headers: { 'x-request-id': '0123456789abcdef' },
        }),
    });
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    const error = await get('/workspaces').catch((e) => e);
    expect(error).toMatchObject({ status: 500, message: 'Something broke.', code: 'internal', requestId: '0123456789abcdef' });
  });
});

describe('signing in and out', () => {
  it('stores the token after a sign-in and removes it at sign-out', async () => {
    const server = rotatingServer();
    await signIn('ada@example.test', 'right');
    expect(fake.secrets.get(REFRESH_TOKEN_KEY)).toBe('r-login');
    expect(useStore.get().user).toEqual(USER);

    await signOut();
    expect(server.to('POST', '/auth/logout').map((r) => r.body)).toEqual([{ refreshToken: 'r-login' }]);
    expect(fake.secrets.has(REFRESH_TOKEN_KEY)).toBe(false);
    expect(useStore.get().user).toBeNull();
  });

  it('stores nothing when the sign-in is refused', async () => {
    rotatingServer();
    await expect(signIn('ada@example.test', 'wrong')).rejects.toMatchObject({ status: 401, message: 'Wrong password.' });
    expect(fake.argsOf('secure_set')).toEqual([]);
  });

  it('forgets the token at sign-out even when the server is out of reach', async () => {
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Load failed'))));
    await signOut();
    expect(fake.secrets.has(REFRESH_TOKEN_KEY)).toBe(false);
  });
});
