// A stand-in for the Larkspin server on the loopback address that the test
// variant of the shell is built with. It knows one user, one refresh token at
// a time (rotated on every refresh), two workspaces and what is posted to it,
// and it records every request.
import http from 'node:http';
import { randomUUID } from 'node:crypto';

import { serverUrlOf } from './build.mjs';

export const USER = { id: 'u1', name: 'Ada Tester', email: 'ada@example.test', emailVerified: true };
export const WORKSPACES = [
  { id: 'ws-1', name: 'Home', isDefault: true, role: 'owner' },
  { id: 'ws-2', name: 'Work', isDefault: false, role: 'member' },
];

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, PATCH, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type, Accept',
  'Access-Control-Max-Age': '600',
};

// An expression reading one field of the main window's frame page, e.g.
// frameField('path').
export const frameField = (name) => `document.querySelector('[data-field=${name}]')?.textContent`;

// Signs the client of `page` in as USER, the way a stored session does: the
// stand-in's refresh token goes where the client keeps it, and the page
// starts again and restores the session from it.
export async function signIn(page, api) {
  await page.evaluate(`window.__PLATFORM_IPC__.invoke('secure_set',
    { key: 'quirpad.refreshToken', value: ${JSON.stringify(api.state.refreshToken)} })`);
  await page.reload();
  await page.waitUntil(`${frameField('account')} === ${JSON.stringify(`Signed in as ${USER.name} (${USER.email})`)}`);
}

export async function startStandInApi({ exe = 'larkspin_e2e' } = {}) {
  const base = new URL(serverUrlOf(exe));
  const state = {
    requests: [],
    refreshToken: `refresh-${randomUUID()}`,
    accessToken: null,
    tasks: [],
    pages: [],
    tree: {
      notebooks: [{ id: 'nb-1', position: 0 }],
      sections: [{ id: 'sec-1', notebookId: 'nb-1', parentId: null, name: 'Notes', position: 0 }],
      pages: [],
    },
  };

  const answer = (res, status, body) => {
    res.writeHead(status, { ...CORS, 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(body === undefined ? '' : JSON.stringify(body));
  };
  const authorised = (req) => state.accessToken && req.headers.authorization === `Bearer ${state.accessToken}`;

  const routes = {
    'POST /api/auth/refresh': (req, res, body) => {
      if (!body || body.refreshToken !== state.refreshToken) return answer(res, 401, { message: 'Session expired.' });
      state.refreshToken = `refresh-${randomUUID()}`;
      state.accessToken = `access-${randomUUID()}`;
      return answer(res, 200, { accessToken: state.accessToken, refreshToken: state.refreshToken, expiresIn: 900, user: USER });
    },
    'GET /api/workspaces': (req, res) => answer(res, 200, WORKSPACES),
    'GET /api/workspaces/:ws/tasks': (req, res, body, ws) => answer(res, 200, state.tasks.filter((t) => t.workspaceId === ws)),
    'POST /api/workspaces/:ws/tasks': (req, res, body, ws) => {
      const task = { ...body, workspaceId: ws, createdBy: USER.id };
      state.tasks.push(task);
      return answer(res, 201, task);
    },
    'GET /api/workspaces/:ws/tree': (req, res) => answer(res, 200, state.tree),
    'POST /api/workspaces/:ws/pages': (req, res, body, ws) => {
      const page = { id: `page-${state.pages.length + 1}`, sectionId: body.sectionId, title: body.title, workspaceId: ws };
      state.pages.push(page);
      return answer(res, 201, page);
    },
  };

  const server = http.createServer((req, res) => {
    let raw = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { raw += chunk; });
    req.on('end', () => {
      const path = req.url.split('?')[0];
      let body;
      try {
        body = raw ? JSON.parse(raw) : undefined;
      } catch {
        body = undefined;
      }
      if (req.method === 'OPTIONS') {
        res.writeHead(204, CORS);
        res.end();
        return;
      }
      state.requests.push({ method: req.method, path, body, authorization: req.headers.authorization ?? null });
      const wsMatch = /^\/api\/workspaces\/([^/]+)\/(tasks|tree|pages)$/.exec(path);
      const key = wsMatch ? `${req.method} /api/workspaces/:ws/${wsMatch[2]}` : `${req.method} ${path}`;
      const route = routes[key];
      if (!route) return answer(res, 404, { message: 'Not found.' });
      if (key !== 'POST /api/auth/refresh' && !authorised(req)) return answer(res, 401, { message: 'Unauthorised.' });
      return route(req, res, body, wsMatch ? decodeURIComponent(wsMatch[1]) : undefined);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', (error) => reject(new Error(`the stand-in server cannot listen on ${base.host}: ${error.message}`)));
    server.listen(Number(base.port), base.hostname, resolve);
  });
  return {
    url: base.origin,
    state,
    // Requests of one kind, e.g. requestsTo('POST', '/api/workspaces/ws-1/tasks').
    requestsTo: (method, path) => state.requests.filter((r) => r.method === method && r.path === path),
    // Nobody is signed in any more: the stored token will be refused.
    revokeSession() {
      state.refreshToken = `refresh-${randomUUID()}`;
      state.accessToken = null;
    },
    close: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(() => resolve());
    }),
  };
}
