// The main window's page until the client's screens arrive: which server the
// client talks to, who is signed in, and where the application is.
import { apiBase } from '../api/base';
import { currentPath, onNavigate } from '../platform/navigation';
import { useStore, type AppState } from '../store/app';
import './frame.css';

function field(list: HTMLDListElement, term: string): HTMLElement {
  const dt = document.createElement('dt');
  dt.textContent = term;
  const dd = document.createElement('dd');
  list.append(dt, dd);
  return dd;
}

function account(s: AppState): string {
  if (s.user) return `Signed in as ${s.user.name || s.user.email}${s.user.name && s.user.email ? ` (${s.user.email})` : ''}`;
  if (!s.sessionChecked) return 'Checking…';
  return s.online ? 'Not signed in' : 'Not signed in: the server cannot be reached';
}

export function mountFrame(root: HTMLElement): () => void {
  const frame = document.createElement('div');
  frame.className = 'frame';
  const header = document.createElement('header');
  header.className = 'frame-header chrome';
  header.textContent = document.title || 'Larkspin';
  const main = document.createElement('main');
  main.className = 'frame-main';
  const card = document.createElement('section');
  card.className = 'frame-card';
  const heading = document.createElement('h1');
  heading.textContent = 'Larkspin';
  const list = document.createElement('dl');
  const server = field(list, 'Server');
  const who = field(list, 'Account');
  const workspace = field(list, 'Workspace');
  const path = field(list, 'Path');
  server.dataset.field = 'server';
  who.dataset.field = 'account';
  workspace.dataset.field = 'workspace';
  path.dataset.field = 'path';
  const note = document.createElement('p');
  note.className = 'frame-note';
  note.textContent = 'Quick capture: Alt+Ctrl+N from anywhere.';
  card.append(heading, list, note);
  main.append(card);
  frame.append(header, main);
  root.replaceChildren(frame);

  server.textContent = apiBase || `${window.location.origin} (this page's own server)`;
  const render = (s = useStore.get()) => {
    who.textContent = account(s);
    const open = s.workspaces.find((w) => w.id === s.wsId);
    workspace.textContent = open ? open.name : 'None open';
    path.textContent = currentPath();
  };
  render();
  const stopStore = useStore.subscribe((s) => render(s));
  const stopNav = onNavigate(() => render());
  return () => {
    stopStore();
    stopNav();
  };
}
