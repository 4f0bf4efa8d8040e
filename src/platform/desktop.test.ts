import { fake } from '../test/fakeBridge';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { desktopPlatform, readServerGlobal, UPDATE_CHECK_DELAY_MS } from './desktop';
import { currentPath } from './navigation';

beforeEach(() => {
  fake.reset();
  window.history.replaceState(null, '', '/w/ws1/notes');
  document.body.innerHTML = '<div id="root"></div>';
});
afterEach(() => vi.useRealTimers());

describe('init', () => {
  it('in the quick window mounts the capture form alone and never completes', async () => {
    fake.bridge.windowLabel = 'quick';
    const done = vi.fn();
    desktopPlatform.init().then(done);
    await vi.waitFor(() => expect(document.querySelector('#root form.qc')).not.toBeNull());
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(done).not.toHaveBeenCalled();
    expect(fake.commands()).toEqual([]);
    for (const event of ['menu-command', 'open-path', 'check-updates']) expect(fake.listening(event)).toBe(false);
  });

  it('in the main window follows the shell\u2019s events, then syncs the count and checks for updates', async () => {
    vi.useFakeTimers();
    fake.bridge.windowLabel = 'main';
    fake.on('plugin:window|is_focused', () => true);
    fake.on('plugin:notification|is_permission_granted', () => true);
    fake.on('plugin:deep-link|get_current', () => ['larkspin:/w/ws2/notes', 'https://elsewhere.example/']);
    fake.on('set_today_count', () => null);
    fake.on('set_window_theme', () => null);
    fake.on('updater_enabled', () => false);
    await desktopPlatform.init();

    expect(fake.commands()).toEqual([
      'plugin:window|is_focused', 'plugin:notification|is_permission_granted', 'plugin:deep-link|get_current',
    ]);
    for (const event of ['menu-command', 'open-path', 'check-updates', 'deep-link://new-url'])
      expect(fake.listening(event)).toBe(true);
    // The build's server cannot be switched: nobody listens for a change.
    expect(fake.listening('change-server')).toBe(false);
    expect(desktopPlatform.notifications.isAllowed()).toBe(true);

    const links: string[] = [];
    desktopPlatform.deepLinks.subscribe((path) => links.push(path));
    expect(links).toEqual(['/w/ws2/notes']);

    fake.fire('open-path', 'https://evil.example/');
    fake.fire('open-path', 'w/ws1/p/x');
    expect(currentPath()).toBe('/w/ws1/notes');
    fake.fire('open-path', '/w/ws1/p/page9');
    expect(currentPath()).toBe('/w/ws1/p/page9');
    fake.fire('menu-command', 'nav.today');
    expect(currentPath()).toBe('/w/ws1/tasks/today');
    fake.fire('menu-command', 42);
    expect(currentPath()).toBe('/w/ws1/tasks/today');

    expect(fake.commands()).not.toContain('set_today_count');
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.argsOf('set_today_count')).toEqual([{ count: 0 }]);
    expect(fake.argsOf('set_window_theme')).toHaveLength(1);
    expect(fake.commands()).not.toContain('updater_enabled');
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS);
    expect(fake.commands()).toContain('updater_enabled');
  });
});

describe('the server global', () => {
  it.each<[unknown, ReturnType<typeof readServerGlobal>]>([
    [{ url: 'https://a.example', switchable: false, defaultUrl: 'https://a.example' }, { url: 'https://a.example', switchable: false, defaultUrl: 'https://a.example' }],
    [{ url: 'https://a.example', switchable: true, defaultUrl: 'https://b.example' }, { url: 'https://a.example', switchable: true, defaultUrl: 'https://b.example' }],
    [undefined, { url: '', switchable: false, defaultUrl: '' }],
    ['https://a.example', { url: '', switchable: false, defaultUrl: '' }],
    [{ switchable: 'yes' }, { url: '', switchable: false, defaultUrl: '' }],
  ])('%j reads as %j', (value, expected) => {
    expect(readServerGlobal(value)).toEqual(expected);
  });
});

describe('secure storage', () => {
  it('goes through the shell\u2019s commands and passes their errors on', async () => {
    await desktopPlatform.secureStorage.set('quirpad.refreshToken', 'r1');
    expect(await desktopPlatform.secureStorage.get('quirpad.refreshToken')).toBe('r1');
    await desktopPlatform.secureStorage.remove('quirpad.refreshToken');
    expect(await desktopPlatform.secureStorage.get('quirpad.refreshToken')).toBeNull();
    expect(fake.calls.map((c) => [c.command, c.args])).toEqual([
      ['secure_set', { key: 'quirpad.refreshToken', value: 'r1' }],
      ['secure_get', { key: 'quirpad.refreshToken' }],
      ['secure_remove', { key: 'quirpad.refreshToken' }],
      ['secure_get', { key: 'quirpad.refreshToken' }],
    ]);
    fake.on('secure_get', () => Promise.reject('Couldn\u2019t access platform secure storage: locked'));
    await expect(desktopPlatform.secureStorage.get('k')).rejects.toBe('Couldn\u2019t access platform secure storage: locked');
  });
});
