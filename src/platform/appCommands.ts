// The commands of the menus that need no screen of their own, registered
// while a workspace is open.
import { useStore } from '../store/app';
import { cycleTheme } from '../store/theme';
import { registerCommands, type Command } from './commands';
import { navigate } from './navigation';

const DESTINATIONS: [id: string, title: string, path: string][] = [
  ['nav.today', 'Today', 'tasks/today'],
  ['nav.upcoming', 'Upcoming', 'tasks/upcoming'],
  ['nav.my', 'My Tasks', 'tasks/my'],
  ['nav.team', 'Team', 'tasks/team'],
  ['nav.all', 'All tasks', 'tasks/all'],
  ['nav.calendar', 'Calendar', 'tasks/calendar'],
  ['nav.notes', 'Notes', 'notes'],
  ['nav.settings', 'Settings', 'settings?scope=personal'],
];

const toggle = (key: 'sidebarOpen' | 'paletteOpen') => () => useStore.set((s) => ({ [key]: !s[key] }));

export function registerWorkspaceCommands(wsId: string): () => void {
  const ws = encodeURIComponent(wsId);
  const commands: Command[] = [
    ...DESTINATIONS.map(([id, title, path]): Command => ({
      id,
      title,
      group: 'Go',
      run: () => navigate(`/w/${ws}/${path}`),
    })),
    { id: 'app.palette', title: 'Search or Run a Command…', group: 'App', palette: false, run: toggle('paletteOpen') },
    { id: 'app.sidebar', title: 'Toggle Sidebar', group: 'App', run: toggle('sidebarOpen') },
    { id: 'app.theme', title: 'Switch Theme', group: 'App', run: () => cycleTheme() },
    { id: 'app.shortcuts', title: 'Keyboard Shortcuts', group: 'Help', run: () => useStore.set({ shortcutsOpen: true }) },
  ];
  return registerCommands(commands);
}
