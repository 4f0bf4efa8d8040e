import { afterEach, describe, expect, it } from 'vitest';
import source from '../public/theme-init.js?raw';

type FakeWindow = { readonly localStorage: Pick<Storage, 'getItem'> };
type Case = { stored: Record<string, string>; theme: string; accent: string };

function storageWith(values: Record<string, string>): FakeWindow {
  return { localStorage: { getItem: (key) => values[key] ?? null } };
}

function runThemeInit(win: FakeWindow | Window) {
  new Function('window', source)(win);
  const root = document.documentElement;
  return { theme: root.getAttribute('data-theme'), accent: root.getAttribute('data-accent') };
}

afterEach(() => {
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.removeAttribute('data-accent');
  window.localStorage.clear();
});

describe('theme-init', () => {
  it.each<Case>([
    { stored: {}, theme: 'hybrid', accent: 'blue' },
    { stored: { 'quirpad.theme': 'light', 'quirpad.accent': 'purple' }, theme: 'light', accent: 'purple' },
    { stored: { 'quirpad.theme': 'dark', 'quirpad.accent': 'graphite' }, theme: 'dark', accent: 'graphite' },
    { stored: { 'quirpad.theme': 'system', 'quirpad.accent': 'teal' }, theme: 'system', accent: 'teal' },
    { stored: { 'quirpad.theme': 'hybrid', 'quirpad.accent': 'pink' }, theme: 'hybrid', accent: 'pink' },
    { stored: { 'quirpad.theme': 'sepia', 'quirpad.accent': 'green' }, theme: 'hybrid', accent: 'green' },
    { stored: { 'quirpad.theme': 'Dark', 'quirpad.accent': 'magenta' }, theme: 'hybrid', accent: 'blue' },
    { stored: { 'quirpad.theme': '', 'quirpad.accent': ' red' }, theme: 'hybrid', accent: 'blue' },
    { stored: { 'quirpad.theme': '"dark"', 'quirpad.accent': 'orange' }, theme: 'hybrid', accent: 'orange' },
    { stored: { theme: 'dark', accent: 'red' }, theme: 'hybrid', accent: 'blue' },
  ])('stored $stored gives $theme / $accent', ({ stored, theme, accent }) => {
    expect(runThemeInit(storageWith(stored))).toEqual({ theme, accent });
  });

  it('reads the page storage', () => {
    window.localStorage.setItem('quirpad.theme', 'dark');
    window.localStorage.setItem('quirpad.accent', 'orange');
    expect(runThemeInit(window)).toEqual({ theme: 'dark', accent: 'orange' });
  });

  it.each([
    {
      name: 'a refused storage object',
      win: {
        get localStorage(): Storage {
          throw new DOMException('The operation is insecure.', 'SecurityError');
        },
      },
    },
    {
      name: 'a read that throws',
      win: {
        localStorage: {
          getItem: () => {
            throw new Error('storage unavailable');
          },
        },
      },
    },
  ])('falls back to the defaults on $name', ({ win }) => {
    expect(runThemeInit(win)).toEqual({ theme: 'hybrid', accent: 'blue' });
  });
});
