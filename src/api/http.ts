// One request to the server and the error record of a failed one.
import { apiUrl } from './base';
import { ApiError, NETWORK_FAILURE } from './errors';

export async function send(method: string, path: string, body: unknown, accessToken: string | null): Promise<Response> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
  try {
    return await fetch(apiUrl(path), {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new ApiError(0, NETWORK_FAILURE, null, 'network');
  }
}

type ErrorBody = { message?: unknown; code?: unknown; requestId?: unknown; error?: unknown };

const text = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);

export async function errorOf(res: Response): Promise<ApiError> {
  let body: ErrorBody = {};
  try {
    const parsed = (await res.json()) as unknown;
    if (parsed && typeof parsed === 'object') body = parsed as ErrorBody;
  } catch {
    // not JSON: the status says enough
  }
  const inner = body.error && typeof body.error === 'object' ? (body.error as ErrorBody) : body;
  const message = text(inner.message) ?? text(body.error) ?? `The server answered ${res.status}${res.statusText ? ` ${res.statusText}` : ''}.`;
  const requestId = res.headers.get('x-request-id') ?? text(body.requestId);
  return new ApiError(res.status, message, requestId, text(inner.code));
}

export async function readJson<T>(res: Response): Promise<T> {
  if (res.status === 204) return null as T;
  const raw = await res.text();
  return (raw === '' ? null : JSON.parse(raw)) as T;
}
