// Tells the shell how the page looks, so that the window around it can match.
// The shell only mirrors it, so failures are let go.
import { resolvedTheme } from '../store/theme';
import { invoke } from './bridge';

type Rgb = [number, number, number];

export function parseRgb(css: string): Rgb | null {
  const m = /^rgba?\(\s*(\d+)[\s,]+(\d+)[\s,]+(\d+)(?:\s*[,/]\s*([\d.]+%?))?\s*\)$/.exec(css.trim());
  if (!m) return null;
  if (m[4] !== undefined && parseFloat(m[4]) === 0) return null;
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

export function pageBackground(): Rgb | null {
  const colour = (el: Element | null) => (el ? parseRgb(getComputedStyle(el).backgroundColor) : null);
  return colour(document.body) ?? colour(document.documentElement);
}

type Options = { send?: (theme: string, background: Rgb | null) => Promise<unknown> };

export function startWindowThemeSync({
  send = (theme, background) => invoke('set_window_theme', { theme, background }),
}: Options = {}): () => void {
  const push = () => {
    send(resolvedTheme(), pageBackground()).catch(() => {});
  };
  push();
  const observer = new MutationObserver(push);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  const media = window.matchMedia?.('(prefers-color-scheme: dark)');
  media?.addEventListener?.('change', push);
  return () => {
    observer.disconnect();
    media?.removeEventListener?.('change', push);
  };
}
