// Requests with the session's access token. A 401 renews the token once and
// repeats the request; when no session can be had the call fails with 401.
import { ApiError } from './errors';
import { errorOf, readJson, send } from './http';
import { currentAccessToken, notSignedIn, refreshSession } from './session';

export async function api<T>(method: string, path: string, body?: unknown): Promise<T> {
  let token = currentAccessToken();
  if (!token) {
    token = (await refreshSession())?.accessToken ?? null;
    if (!token) throw notSignedIn();
  }
  let res = await send(method, path, body, token);
  if (res.status === 401) {
    // Another request may have renewed the token while this one was out.
    const current = currentAccessToken();
    const renewed = current && current !== token ? current : (await refreshSession())?.accessToken;
    if (!renewed) throw notSignedIn();
    res = await send(method, path, body, renewed);
  }
  if (!res.ok) throw await errorOf(res);
  return readJson<T>(res);
}

export const get = <T>(path: string) => api<T>('GET', path);
export const post = <T>(path: string, body?: unknown) => api<T>('POST', path, body ?? {});
export const patch = <T>(path: string, body: unknown) => api<T>('PATCH', path, body);
export const del = <T>(path: string) => api<T>('DELETE', path);

export const isSignedOut = (error: unknown) => error instanceof ApiError && error.status === 401;
