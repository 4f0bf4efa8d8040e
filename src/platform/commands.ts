// The command registry: the same records drive the palette, the shortcuts
// and the shell's menus, which send command ids.
import { showErrorToast } from '../store/toasts';
import { currentPath, navigate, workspaceSegment } from './navigation';

export type Command = {
  id: string;
  title: string;
  group?: string;
  keywords?: string[];
  keys?: string[];
  icon?: string;
  run?: () => unknown;
  // The command is offered and runs only while this holds.
  when?: () => boolean;
  global?: boolean;
  allowInInput?: boolean;
  palette?: boolean;
  help?: string;
};

const registry = new Map<string, Command>();

// Registers the commands; the returned function removes exactly these again.
export function registerCommands(commands: Command[]): () => void {
  for (const command of commands) registry.set(command.id, command);
  return () => {
    for (const command of commands) if (registry.get(command.id) === command) registry.delete(command.id);
  };
}

export function getCommand(id: string): Command | undefined {
  return registry.get(id);
}

function runnable(id: string): Command | undefined {
  const command = registry.get(id);
  return command?.run && (!command.when || command.when()) ? command : undefined;
}

// Runs the command when it exists, has an action and its condition holds.
export function runCommand(id: string): boolean {
  const command = runnable(id);
  if (!command) return false;
  try {
    const result = command.run!();
    if (result instanceof Promise) result.catch((error) => showErrorToast(error));
  } catch (error) {
    showErrorToast(error);
  }
  return true;
}

// Where a menu's navigation id leads under the open workspace. A Map, so that
// ids such as "toString" find nothing.
const MENU_PATHS = new Map([
  ['nav.today', 'tasks/today'],
  ['nav.upcoming', 'tasks/upcoming'],
  ['nav.my', 'tasks/my'],
  ['nav.team', 'tasks/team'],
  ['nav.all', 'tasks/all'],
  ['nav.calendar', 'tasks/calendar'],
  ['nav.notes', 'notes'],
  ['nav.settings', 'settings'],
]);

// A command id from the shell's menus. Without a command to run, the
// navigation ids still lead somewhere while a workspace's path is open; any
// other id is dropped.
export function runMenuCommand(id: string): void {
  if (runCommand(id)) return;
  const ws = workspaceSegment(currentPath());
  const path = MENU_PATHS.get(id);
  if (ws && path) navigate(`/w/${ws}/${path}`);
}
