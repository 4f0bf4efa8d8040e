// What the quick-capture window adds, and where.
import { get, post } from '../api/client';
import { WORKSPACES, workspacePages, workspaceTasks, workspaceTree } from '../api/paths';
import { kv } from '../platform/kv';
import type { Page, Task, Tree, Workspace } from '../store/types';

// Written by the main window whenever it opens a workspace.
export const LAST_WORKSPACE_KEY = 'quirpad.lastWorkspace';

export async function chooseWorkspace(): Promise<Workspace | null> {
  const workspaces = await get<Workspace[]>(WORKSPACES);
  const last = kv.get(LAST_WORKSPACE_KEY);
  return workspaces.find((w) => w.id === last) ?? workspaces[0] ?? null;
}

export function addTask(wsId: string, title: string): Promise<Task> {
  const task: Task = { id: crypto.randomUUID(), workspaceId: wsId, title, status: 'open', priority: 4 };
  return post<Task>(workspaceTasks(wsId), task);
}

// The first section of the first notebook that has one, at its top level.
export function firstSection(tree: Tree): string | null {
  const notebooks = [...tree.notebooks].sort((a, b) => a.position - b.position);
  for (const notebook of notebooks) {
    const sections = tree.sections
      .filter((s) => s.notebookId === notebook.id && !s.parentId)
      .sort((a, b) => a.position - b.position);
    if (sections.length) return sections[0].id;
  }
  return null;
}

export async function addPage(wsId: string, title: string): Promise<Page> {
  const sectionId = firstSection(await get<Tree>(workspaceTree(wsId)));
  if (!sectionId) throw new Error('Create a notebook first');
  return post<Page>(workspacePages(wsId), { sectionId, title });
}
