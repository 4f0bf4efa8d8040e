// A stand-in for the server behind fetch: routes by method and path under
// /api, every request recorded with its bearer token and body.
import { vi } from 'vitest';

type Route = (body: any, request: { authorization: string | null }) => Response | Promise<Response> | unknown;

export const json = (status: number, body?: unknown) =>
  new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });

export function fakeServer(routes: Record<string, Route>) {
  const requests: { method: string; path: string; body: any; authorization: string | null }[] = [];
  const fetchMock = vi.fn(async (url: string, init: RequestInit = {}) => {
    const method = init.method ?? 'GET';
    const path = String(url).replace(/^.*?\/api/, '');
    const headers = (init.headers ?? {}) as Record<string, string>;
    const body = init.body ? JSON.parse(String(init.body)) : undefined;
    const authorization = headers.Authorization ?? null;
    requests.push({ method, path, body, authorization });
    const route = routes[`${method} ${path}`];
    if (!route) return json(404, { message: 'Not found.' });
    const answer = await route(body, { authorization });
    return answer instanceof Response ? answer : json(200, answer);
  });
  vi.stubGlobal('fetch', fetchMock);
  return {
    requests,
    fetchMock,
    to: (method: string, path: string) => requests.filter((r) => r.method === method && r.path === path),
  };
}
