// The application path of this window and moves between paths, over the
// page's history. Listeners hear every move, back and forward included.

export const NAVIGATE_EVENT = 'quirpad:navigate';

export function currentPath(): string {
  const { pathname, search } = window.location;
  // The entry page's own address stands for the root.
  return (pathname === '/index.html' ? '/' : pathname) + search;
}

export function navigate(path: string, { replace = false } = {}): void {
  if (path === currentPath()) return;
  if (replace) window.history.replaceState(null, '', path);
  else window.history.pushState(null, '', path);
  window.dispatchEvent(new Event(NAVIGATE_EVENT));
}

export function onNavigate(listener: (path: string) => void): () => void {
  const handler = () => listener(currentPath());
  window.addEventListener(NAVIGATE_EVENT, handler);
  window.addEventListener('popstate', handler);
  return () => {
    window.removeEventListener(NAVIGATE_EVENT, handler);
    window.removeEventListener('popstate', handler);
  };
}

// The workspace segment of "/w/{ws}/…", as it stands in the path.
export function workspaceSegment(path: string): string | null {
  const match = /^\/w\/([^/?#]+)/.exec(path);
  return match ? match[1] : null;
}

// "larkspin:" followed by an application path; anything else is no link of ours.
export function pathFromDeepLink(url: string, scheme = 'larkspin'): string | null {
  const prefix = `${scheme}:`;
  if (!url.startsWith(prefix)) return null;
  let rest = url.slice(prefix.length);
  if (rest.startsWith('//')) rest = rest.slice(1);
  return rest.startsWith('/') && !rest.startsWith('//') ? rest : null;
}
