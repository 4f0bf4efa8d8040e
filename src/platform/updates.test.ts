import { fake } from '../test/fakeBridge';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { initialState, useStore } from '../store/app';
import { checkForUpdates } from './updates';

const texts = () => useStore.get().toasts.map((t) => t.text);
const dialog = () => document.querySelector('dialog');
const button = (label: string) =>
  [...document.querySelectorAll('dialog button')].find((b) => b.textContent === label) as HTMLButtonElement;

async function settle() {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

beforeEach(() => {
  fake.reset();
  useStore.set({ ...initialState });
});
afterEach(() => dialog()?.remove());

describe('checkForUpdates', () => {
  it.each<[string, () => void, string | null]>([
    ['updates not set up', () => fake.on('updater_enabled', () => false), 'Automatic updates aren’t set up for this build.'],
    ['the question failing', () => {}, 'Automatic updates aren’t set up for this build.'],
    ['nothing newer', () => {
      fake.on('updater_enabled', () => true);
      fake.on('plugin:updater|check', () => null);
    }, 'You’re up to date.'],
    ['the check failing', () => {
      fake.on('updater_enabled', () => true);
      fake.on('plugin:updater|check', () => Promise.reject('the release manifest could not be read'));
    }, 'Couldn’t check for updates: the release manifest could not be read'],
  ])('with %s tells an interactive check and keeps a background one quiet', async (_, arrange, notice) => {
    arrange();
    await checkForUpdates({ interactive: true });
    expect(texts()).toEqual([notice]);
    useStore.set({ toasts: [] });
    await checkForUpdates({ interactive: false });
    expect(texts()).toEqual([]);
    expect(dialog()).toBeNull();
  });

  it.each([true, false])('asks about a newer version (interactive %s); "Not now" leaves it', async (interactive) => {
    fake.on('updater_enabled', () => true);
    fake.on('plugin:updater|check', () => ({ version: '1.6.0', rid: 7 }));
    const done = checkForUpdates({ interactive });
    await settle();
    expect(dialog()?.querySelector('p')?.textContent).toBe('Version 1.6.0 is available. Install it and restart now?');
    expect([...dialog()!.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['Not now', 'Install and restart']);
    button('Not now').click();
    await done;
    expect(fake.commands()).not.toContain('plugin:updater|download_and_install');
    expect(fake.commands()).not.toContain('plugin:process|restart');
    expect(dialog()).toBeNull();
  });

  it('installs and restarts on "Install and restart"', async () => {
    fake.on('updater_enabled', () => true);
    fake.on('plugin:updater|check', () => ({ version: '1.6.0', rid: 7 }));
    fake.on('plugin:updater|download_and_install', () => null);
    fake.on('plugin:process|restart', () => null);
    const done = checkForUpdates({ interactive: false });
    await settle();
    button('Install and restart').click();
    await done;
    expect(fake.commands()).toEqual([
      'updater_enabled', 'plugin:updater|check', 'plugin:updater|download_and_install', 'plugin:process|restart',
    ]);
    expect(fake.argsOf('plugin:updater|download_and_install')).toEqual([{ rid: 7 }]);
  });

  it('reports a failed install when asked, and does not restart', async () => {
    fake.on('updater_enabled', () => true);
    fake.on('plugin:updater|check', () => ({ version: '1.6.0' }));
    fake.on('plugin:updater|download_and_install', () => Promise.reject('signature mismatch'));
    const done = checkForUpdates({ interactive: true });
    await settle();
    button('Install and restart').click();
    await done;
    expect(texts()).toEqual(['Couldn’t check for updates: signature mismatch']);
    expect(fake.commands()).not.toContain('plugin:process|restart');
  });
});
