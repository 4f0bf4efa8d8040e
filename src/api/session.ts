// The signed-in session: a short-lived access token held in memory, renewed
// with the refresh token that the token store keeps. Windows of the same
// application renew one at a time (a Web Lock), since each renewal replaces
// the refresh token that the others would send.
import { platform } from '../platform';
import { useStore } from '../store/app';
import type { AuthSession } from '../store/types';
import { ApiError } from './errors';
import { errorOf, readJson, send } from './http';
import { AUTH_REFRESH, AUTH_SIGN_IN, AUTH_SIGN_OUT } from './paths';
import { tokenStore } from './tokenStore';

export const REFRESH_LOCK = 'quirpad-auth-refresh';

let accessToken: string | null = null;
let renewing: Promise<AuthSession | null> | null = null;

export function currentAccessToken(): string | null {
  return accessToken;
}

function adopt(session: AuthSession): void {
  accessToken = session.accessToken;
  useStore.set({ user: session.user, sessionChecked: true });
}

function forget(): void {
  accessToken = null;
  useStore.set({ user: null, sessionChecked: true });
}

// A fresh access token from the stored refresh token. Null means nobody is
// signed in: no token is stored, or the server refused the one sent.
export function refreshSession(): Promise<AuthSession | null> {
  renewing ??= platform.withLock(REFRESH_LOCK, renew).finally(() => {
    renewing = null;
  });
  return renewing;
}

async function renew(): Promise<AuthSession | null> {
  const sent = await tokenStore.read();
  if (!sent) {
    forget();
    return null;
  }
  const res = await send('POST', AUTH_REFRESH, { refreshToken: sent }, null);
  if (res.status === 401) {
    // A sign-in in another window may have stored a new token meanwhile: only
    // the refused one goes.
    if ((await tokenStore.read()) === sent) await tokenStore.remove();
    forget();
    return null;
  }
  if (!res.ok) throw await errorOf(res);
  const session = await readJson<AuthSession>(res);
  await tokenStore.write(session.refreshToken);
  adopt(session);
  return session;
}

export async function signIn(email: string, password: string): Promise<AuthSession> {
  const res = await send('POST', AUTH_SIGN_IN, { email, password }, null);
  if (!res.ok) throw await errorOf(res);
  const session = await readJson<AuthSession>(res);
  await tokenStore.write(session.refreshToken);
  adopt(session);
  return session;
}

// Ends the session on the server (as far as it can be reached) and here.
export async function signOut(): Promise<void> {
  const token = await tokenStore.read();
  if (token) {
    try {
      await send('POST', AUTH_SIGN_OUT, { refreshToken: token }, accessToken);
    } catch {
      // offline: the token is forgotten here all the same
    }
  }
  await tokenStore.remove();
  forget();
}

export const notSignedIn = () => new ApiError(401, 'Not signed in.', null, 'signed_out');
