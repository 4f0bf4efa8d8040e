// The theme preference, kept where the start-up script (public/theme-init.js)
// reads it before first paint, and set on the root element.
import { kv } from '../platform/kv';

export const THEMES = ['light', 'dark', 'hybrid', 'system'] as const;
export type Theme = (typeof THEMES)[number];
export const THEME_KEY = 'quirpad.theme';
const DEFAULT_THEME: Theme = 'hybrid';

export function getTheme(): Theme {
  const stored = kv.get(THEME_KEY);
  return (THEMES as readonly string[]).includes(stored ?? '') ? (stored as Theme) : DEFAULT_THEME;
}

export function setTheme(theme: Theme): void {
  kv.set(THEME_KEY, theme);
  document.documentElement.setAttribute('data-theme', theme);
}

export function nextTheme(theme: Theme): Theme {
  return THEMES[(THEMES.indexOf(theme) + 1) % THEMES.length];
}

export function cycleTheme(): Theme {
  const next = nextTheme(getTheme());
  setTheme(next);
  return next;
}

// What the window around the page should look like. Hybrid pages sit in dark
// chrome, and the window frame is chrome.
export function resolvedTheme(theme: Theme = getTheme()): 'light' | 'dark' {
  if (theme === 'system') return window.matchMedia?.('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  return theme === 'light' ? 'light' : 'dark';
}
