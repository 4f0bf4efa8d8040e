import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialState, useStore } from '../store/app';
import { getTheme } from '../store/theme';
import { registerWorkspaceCommands } from './appCommands';
import { registerCommands, runMenuCommand } from './commands';
import { currentPath, navigate } from './navigation';

let cleanups: (() => void)[] = [];
beforeEach(() => {
  window.history.replaceState(null, '', '/');
  useStore.set({ ...initialState });
  window.localStorage.clear();
});
afterEach(() => {
  cleanups.forEach((c) => c());
  cleanups = [];
});

describe('runMenuCommand', () => {
  it('runs a registered command whose condition holds, and only that', () => {
    const run = vi.fn();
    cleanups.push(registerCommands([{ id: 'pages.new', title: 'New Page', run, when: () => true }]));
    navigate('/w/ws1/notes');
    runMenuCommand('pages.new');
    expect(run).toHaveBeenCalledTimes(1);
    expect(currentPath()).toBe('/w/ws1/notes');
  });

  it.each<[string, string, string | null]>([
    // Nothing registered: the navigation ids still lead somewhere under the open workspace.
    ['nav.today', '/w/ws1/notes', '/w/ws1/tasks/today'],
    ['nav.upcoming', '/w/ws1/p/page9', '/w/ws1/tasks/upcoming'],
    ['nav.my', '/w/ws1', '/w/ws1/tasks/my'],
    ['nav.team', '/w/ws1/tasks/all', '/w/ws1/tasks/team'],
    ['nav.all', '/w/ws1/tasks/today', '/w/ws1/tasks/all'],
    ['nav.calendar', '/w/ws1/notes', '/w/ws1/tasks/calendar'],
    ['nav.notes', '/w/ws1/tasks/today', '/w/ws1/notes'],
    ['nav.settings', '/w/ws%201/notes', '/w/ws%201/settings'],
    // Any other id is dropped.
    ['pages.new', '/w/ws1/notes', null],
    ['app.theme', '/w/ws1/notes', null],
    ['', '/w/ws1/notes', null],
    ['nav.bogus', '/w/ws1/notes', null],
    ['toString', '/w/ws1/notes', null],
    ['constructor', '/w/ws1/notes', null],
    // No workspace in the path: nowhere to go.
    ['nav.today', '/', null],
    ['nav.today', '/login', null],
    ['nav.today', '/w/', null],
    ['nav.today', '/w//tasks/today', null],
    ['nav.notes', '/flow', null],
  ])('unregistered %j at %s goes to %s', (id, from, to) => {
    navigate(from);
    runMenuCommand(id);
    expect(currentPath()).toBe(to ?? from);
  });

  it('falls back to navigation when the registered command\u2019s condition is false', () => {
    const run = vi.fn();
    cleanups.push(registerCommands([{ id: 'nav.today', title: 'Today', run, when: () => false }]));
    cleanups.push(registerCommands([{ id: 'pages.new', title: 'New Page', run, when: () => false }]));
    navigate('/w/ws1/notes');
    runMenuCommand('nav.today');
    expect(currentPath()).toBe('/w/ws1/tasks/today');
    runMenuCommand('pages.new');
    expect(currentPath()).toBe('/w/ws1/tasks/today');
    expect(run).not.toHaveBeenCalled();
  });

  it('treats a command without an action as unregistered', () => {
    cleanups.push(registerCommands([{ id: 'nav.notes', title: 'Notes' }]));
    navigate('/w/ws1/tasks/today');
    runMenuCommand('nav.notes');
    expect(currentPath()).toBe('/w/ws1/notes');
  });
});

describe('the commands of an open workspace', () => {
  it('navigate, toggle the store\u2019s flags and cycle the theme', () => {
    cleanups.push(registerWorkspaceCommands('ws 1'));
    navigate('/w/other/notes');
    runMenuCommand('nav.settings');
    expect(currentPath()).toBe('/w/ws%201/settings?scope=personal');
    runMenuCommand('nav.calendar');
    expect(currentPath()).toBe('/w/ws%201/tasks/calendar');

    runMenuCommand('app.sidebar');
    runMenuCommand('app.palette');
    runMenuCommand('app.shortcuts');
    expect(useStore.get()).toMatchObject({ sidebarOpen: false, paletteOpen: true, shortcutsOpen: true });
    runMenuCommand('app.palette');
    expect(useStore.get().paletteOpen).toBe(false);

    const seen = [getTheme()];
    for (let i = 0; i < 4; i++) {
      runMenuCommand('app.theme');
      seen.push(getTheme());
    }
    expect(seen).toEqual(['hybrid', 'system', 'light', 'dark', 'hybrid']);
    expect(window.localStorage.getItem('quirpad.theme')).toBe('hybrid');
    expect(document.documentElement.dataset.theme).toBe('hybrid');
  });

  it('go away when the workspace closes', () => {
    registerWorkspaceCommands('ws1')();
    runMenuCommand('app.sidebar');
    expect(useStore.get().sidebarOpen).toBe(true);
  });
});
