import { fake } from '../test/fakeBridge';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_FAILURE } from '../api/errors';
import { refreshSession } from '../api/session';
import { REFRESH_TOKEN_KEY } from '../api/tokenStore';
import { fakeServer, json } from '../test/fakeServer';
import { mountQuickCapture, SIGNED_OUT_MESSAGE } from './QuickCapture';

const WORKSPACES = [{ id: 'ws-1', name: 'Home' }, { id: 'ws-2', name: 'Work' }];

let unmount = () => {};
let root: HTMLElement;

function server(extra = {}) {
  return fakeServer({
    'POST /auth/refresh': ({ refreshToken }) =>
      refreshToken ? { accessToken: 'a', refreshToken: `${refreshToken}+`, user: { id: 'u1', name: 'Ada', email: 'a@x' } } : json(401),
    'GET /workspaces': () => WORKSPACES,
    'POST /workspaces/ws-1/tasks': (task) => json(201, task),
    'POST /workspaces/ws-2/tasks': (task) => json(201, task),
    'GET /workspaces/ws-1/tree': () => ({
      notebooks: [{ id: 'nb-2', position: 1 }, { id: 'nb-1', position: 0 }],
      sections: [
        { id: 'nested', notebookId: 'nb-1', parentId: 'top', name: 'n', position: 0 },
        { id: 'top', notebookId: 'nb-1', parentId: null, name: 't', position: 1 },
        { id: 'other', notebookId: 'nb-2', parentId: null, name: 'o', position: 0 },
      ],
      pages: [],
    }),
    'POST /workspaces/ws-1/pages': ({ sectionId, title }) => json(201, { id: 'p 9', sectionId, title }),
    ...extra,
  });
}

const input = () => root.querySelector<HTMLInputElement>('.qc-input')!;
const message = () => root.querySelector('.qc-message')!.textContent;
const key = (k: string) => document.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const hides = () => fake.commands().filter((c) => c === 'hide_quick_capture' || c === 'plugin:window|hide');

async function enter(text: string) {
  input().value = text;
  key('Enter');
  await settle();
}

beforeEach(async () => {
  fake.reset();
  // Nobody signed in from an earlier test: no token is stored.
  await refreshSession();
  fake.bridge.windowLabel = 'quick';
  fake.on('hide_quick_capture', () => null);
  fake.on('show_main_window', () => null);
  fake.on('plugin:event|emit_to', () => null);
  window.localStorage.clear();
  root = document.createElement('div');
  document.body.replaceChildren(root);
  unmount = mountQuickCapture(root);
});
afterEach(() => unmount());

describe('the quick-capture form', () => {
  it('is all the page holds: one focused line, marked as the drag region', () => {
    expect([...root.children].map((e) => e.tagName)).toEqual(['FORM']);
    expect(root.querySelector('form')!.hasAttribute('data-platform-drag-region')).toBe(true);
    expect(document.activeElement).toBe(input());
    expect(input().placeholder).toBe('Add a task…');
  });

  it('adds a task to the last opened workspace, clears the line and hides', async () => {
    const api = server();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    window.localStorage.setItem('quirpad.lastWorkspace', 'ws-2');
    await enter('  Send invoice  ');
    const [posted] = api.to('POST', '/workspaces/ws-2/tasks');
    expect(posted.body).toMatchObject({ title: 'Send invoice', status: 'open', workspaceId: 'ws-2' });
    expect(posted.body.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(input().value).toBe('');
    expect(hides()).toEqual(['hide_quick_capture']);
  });

  it('adds a page to the first section and has "main" open it', async () => {
    const api = server();
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    root.querySelector<HTMLInputElement>('input[value=page]')!.click();
    root.querySelector('.qc-kinds')!.dispatchEvent(new Event('change', { bubbles: true }));
    expect(input().placeholder).toBe('New page title…');
    await enter('Meeting notes');
    expect(api.to('POST', '/workspaces/ws-1/pages').map((r) => r.body)).toEqual([{ sectionId: 'top', title: 'Meeting notes' }]);
    expect(fake.argsOf('plugin:event|emit_to')).toEqual([{ target: 'main', event: 'open-path', payload: '/w/ws-1/p/p%209' }]);
    expect(hides()).toEqual(['hide_quick_capture']);
  });

  it('signed out, says so; the next Enter clears that, hides and brings the main window', async () => {
    const api = server();
    await enter('Send invoice');
    expect(message()).toBe(SIGNED_OUT_MESSAGE);
    expect(hides()).toEqual([]);
    expect(api.to('POST', '/workspaces/ws-1/tasks')).toEqual([]);

    fake.on('show_main_window', () => Promise.reject('Command show_main_window not found'));
    key('Enter');
    await settle();
    expect(message()).toBe('');
    expect(hides()).toEqual(['hide_quick_capture']);
    expect(fake.commands()).toContain('show_main_window');
    expect(input().value).toBe('Send invoice');

    // Back to normal: the next Enter tries to add again.
    key('Enter');
    await settle();
    expect(message()).toBe(SIGNED_OUT_MESSAGE);
  });

  it('shows a failure in the form and stays', async () => {
    fake.secrets.set(REFRESH_TOKEN_KEY, 'r0');
    server({ 'POST /workspaces/ws-1/tasks': () => Promise.reject(new TypeError('Load failed')) });
    vi.mocked(fetch).mockImplementation(async () => Promise.reject(new TypeError('Load failed')));
    await enter('Send invoice');
    expect(message()).toBe(NETWORK_FAILURE);
    expect(input().value).toBe('Send invoice');
    expect(hides()).toEqual([]);
  });

  it('ignores Enter on an empty line', async () => {
    const api = server();
    await enter('   ');
    expect(api.requests).toEqual([]);
    expect(hides()).toEqual([]);
  });

  it('hides on Escape, through the window itself when the shell command fails', async () => {
    key('Escape');
    fake.on('hide_quick_capture', () => Promise.reject('Command hide_quick_capture not found'));
    fake.on('plugin:window|hide', () => null);
    key('Escape');
    await settle();
    expect(hides()).toEqual(['hide_quick_capture', 'hide_quick_capture', 'plugin:window|hide']);
    expect(fake.argsOf('plugin:window|hide')).toEqual([{ label: 'quick' }]);
  });
});

describe('focus', () => {
  it.each<[string, string[], number]>([
    ['a blur after having had the focus hides', ['focus', 'blur'], 1],
    ['a blur before ever having had it does not', ['blur'], 0],
    ['the blur of a window drag does not', ['focus', 'press', 'blur'], 0],
    ['a blur after the drag ended does', ['focus', 'press', 'focus', 'blur'], 1],
    ['one hide for a blur that follows a hide', ['focus', 'escape', 'blur'], 1],
  ])('%s', (_, events, count) => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    unmount();
    unmount = mountQuickCapture(root);
    for (const e of events) {
      if (e === 'press') root.querySelector('form')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
      else if (e === 'escape') key('Escape');
      else window.dispatchEvent(new Event(e));
    }
    expect(hides()).toHaveLength(count);
  });

  it('puts the caret back in the line when the window comes back', () => {
    const radio = root.querySelector<HTMLInputElement>('input[value=page]')!;
    radio.focus();
    window.dispatchEvent(new Event('focus'));
    expect(document.activeElement).toBe(input());
  });
});
