// The server's endpoints that this client calls, under /api.
const segment = encodeURIComponent;

export const AUTH_SIGN_IN = '/auth/login';
export const AUTH_REFRESH = '/auth/refresh';
export const AUTH_SIGN_OUT = '/auth/logout';
export const WORKSPACES = '/workspaces';

export const workspaceTasks = (ws: string) => `/workspaces/${segment(ws)}/tasks`;
export const workspaceTree = (ws: string) => `/workspaces/${segment(ws)}/tree`;
export const workspacePages = (ws: string) => `/workspaces/${segment(ws)}/pages`;
