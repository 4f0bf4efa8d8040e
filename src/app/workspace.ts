// The main window's session and open workspace: restored at start, followed
// as the path changes.
import { get } from '../api/client';
import { ApiError } from '../api/errors';
import { WORKSPACES, workspaceTasks } from '../api/paths';
import { refreshSession } from '../api/session';
import { registerWorkspaceCommands } from '../platform/appCommands';
import { kv } from '../platform/kv';
import { currentPath, navigate, onNavigate, workspaceSegment } from '../platform/navigation';
import { useStore } from '../store/app';
import { showErrorToast } from '../store/toasts';
import type { Task, Workspace } from '../store/types';
import { LAST_WORKSPACE_KEY } from '../tasks/quickAdd';

let unregisterCommands: (() => void) | null = null;

function workspaceInPath(path: string, workspaces: Workspace[]): Workspace | undefined {
  const segment = workspaceSegment(path);
  if (!segment) return undefined;
  let id: string;
  try {
    id = decodeURIComponent(segment);
  } catch {
    return undefined;
  }
  return workspaces.find((w) => w.id === id);
}

async function openWorkspace(workspace: Workspace): Promise<void> {
  if (useStore.get().wsId === workspace.id) return;
  unregisterCommands?.();
  unregisterCommands = registerWorkspaceCommands(workspace.id);
  useStore.set({ wsId: workspace.id, tasks: [], tasksLoaded: false });
  kv.set(LAST_WORKSPACE_KEY, workspace.id);
  const tasks = await get<Task[]>(workspaceTasks(workspace.id));
  if (useStore.get().wsId === workspace.id) useStore.set({ tasks, tasksLoaded: true });
}

export async function startSession(): Promise<void> {
  try {
    if (!(await refreshSession())) return;
    const workspaces = await get<Workspace[]>(WORKSPACES);
    useStore.set({ workspaces });
    const last = kv.get(LAST_WORKSPACE_KEY);
    const workspace =
      workspaceInPath(currentPath(), workspaces) ?? workspaces.find((w) => w.id === last) ?? workspaces[0];
    if (!workspace) return;
    if (!workspaceSegment(currentPath()))
      navigate(`/w/${encodeURIComponent(workspace.id)}/tasks/today`, { replace: true });
    onNavigate((path) => {
      const next = workspaceInPath(path, useStore.get().workspaces);
      if (next) openWorkspace(next).catch((error) => showErrorToast(error));
    });
    await openWorkspace(workspace);
  } catch (error) {
    if (error instanceof ApiError && error.status === 0) useStore.set({ online: false });
    useStore.set({ sessionChecked: true });
    showErrorToast(error);
  }
}
