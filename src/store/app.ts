// The application's global state.
import { createStore } from './store';
import type { Task, User, Workspace } from './types';

export type Toast = { id: number; text: string; kind: 'notice' | 'error' };

export type AppState = {
  user: User | null;
  // Whether the session has been looked for yet: until then nobody is known
  // to be signed out.
  sessionChecked: boolean;
  workspaces: Workspace[];
  wsId: string | null;
  tasks: Task[];
  tasksLoaded: boolean;
  online: boolean;
  sidebarOpen: boolean;
  paletteOpen: boolean;
  shortcutsOpen: boolean;
  toasts: Toast[];
};

export const initialState: AppState = {
  user: null,
  sessionChecked: false,
  workspaces: [],
  wsId: null,
  tasks: [],
  tasksLoaded: false,
  online: true,
  sidebarOpen: true,
  paletteOpen: false,
  shortcutsOpen: false,
  toasts: [],
};

export const useStore = createStore<AppState>({ ...initialState });
