// The platform's page scripts, run in a page with a recording bridge.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import dragRegion from './drag_region.js?raw';
import linkClicks from './link_clicks.js?raw';
import notification from './notification.js?raw';
import print from './print.js?raw';

const calls: { command: string; args: unknown }[] = [];
let answer: (command: string) => Promise<unknown> = async () => null;

beforeAll(() => {
  Object.defineProperty(window, '__PLATFORM_IPC__', {
    configurable: true,
    value: {
      invoke(command: string, args?: unknown) {
        calls.push({ command, args });
        return answer(command);
      },
    },
  });
  for (const source of [linkClicks, notification, print, dragRegion]) new Function(source)();
  // Last in line: records what the page was left with, and keeps the test
  // page from following links.
  window.addEventListener('click', (e) => {
    lastClickHandled = e.defaultPrevented;
    e.preventDefault();
  });
});

let lastClickHandled = false;
beforeEach(() => {
  calls.length = 0;
  answer = async () => null;
  document.body.replaceChildren();
});

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

type Click = { html: string; button?: number; ctrlKey?: boolean; shiftKey?: boolean; metaKey?: boolean; altKey?: boolean; handledByPage?: boolean };

describe('link clicks', () => {
  it.each<[string, Click, string | null]>([
    ['a new-window https link', { html: '<a href="https://example.com/a" target="_blank">x</a>' }, 'https://example.com/a'],
    ['a new-window http link', { html: '<a href="http://example.com/" target="_blank">x</a>' }, 'http://example.com/'],
    ['mailto with Ctrl', { html: '<a href="mailto:ada@example.com">x</a>', ctrlKey: true }, 'mailto:ada@example.com'],
    ['tel with Shift', { html: '<a href="tel:+4930123">x</a>', shiftKey: true }, 'tel:+4930123'],
    ['a click inside the link text', { html: '<a href="https://example.com/b" target="_blank"><span id="in">x</span></a>' }, 'https://example.com/b'],
    ['an area of an image map', { html: '<map><area href="https://example.com/m" target="_blank" shape="rect" coords="0,0,1,1"></map>' }, 'https://example.com/m'],
    ['a plain click (the window itself decides)', { html: '<a href="https://example.com/">x</a>' }, null],
    ['Meta held', { html: '<a href="https://example.com/" target="_blank">x</a>', metaKey: true }, null],
    ['Alt held', { html: '<a href="https://example.com/" target="_blank">x</a>', altKey: true }, null],
    ['the middle button', { html: '<a href="https://example.com/" target="_blank">x</a>', button: 1 }, null],
    ['a click the page handled', { html: '<a href="https://example.com/" target="_blank">x</a>', handledByPage: true }, null],
    ['a link without an address', { html: '<a target="_blank">x</a>' }, null],
    ['a file link', { html: '<a href="file:///etc/passwd" target="_blank">x</a>' }, null],
    ['a javascript link', { html: '<a href="javascript:void(0)" target="_blank">x</a>' }, null],
    ['an application link in a new window', { html: '<a href="app://localhost/w/abc/notes" target="_blank">x</a>' }, null],
    ['another target name', { html: '<a href="https://example.com/" target="other">x</a>' }, null],
    ['no link at all', { html: '<span>x</span>' }, null],
  ])('%s', (_, click, opened) => {
    document.body.innerHTML = click.html;
    const target = document.getElementById('in') ?? document.body.querySelector('a, area, span')!;
    if (click.handledByPage) target.addEventListener('click', (e) => e.preventDefault());
    target.dispatchEvent(new MouseEvent('click', {
      bubbles: true, cancelable: true, button: click.button ?? 0,
      ctrlKey: click.ctrlKey, shiftKey: click.shiftKey, metaKey: click.metaKey, altKey: click.altKey,
    }));
    expect(calls).toEqual(opened ? [{ command: 'plugin:opener|open_url', args: { url: opened } }] : []);
    if (opened) expect(lastClickHandled).toBe(true);
  });
});

describe('drag region', () => {
  const page = `
    <form data-platform-drag-region id="region">
      <p id="text">hint</p>
      <input id="input"><button id="button">b</button><label id="label">l</label>
      <a href="/x" id="link">x</a><div contenteditable id="editable">e</div>
      <div data-platform-drag-region="false" id="opted-out"><span id="deep">d</span></div>
    </form>
    <p id="outside">outside</p>`;

  it.each<[string, number, boolean]>([
    ['region', 0, true],
    ['text', 0, true],
    ['text', 2, false],
    ['input', 0, false],
    ['button', 0, false],
    ['label', 0, false],
    ['link', 0, false],
    ['editable', 0, false],
    ['deep', 0, false],
    ['outside', 0, false],
  ])('a press on #%s with button %i moves the window: %s', (id, button, moves) => {
    document.body.innerHTML = page;
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button });
    document.getElementById(id)!.dispatchEvent(event);
    expect(calls).toEqual(moves ? [{ command: 'plugin:window|start_dragging', args: undefined }] : []);
    expect(event.defaultPrevented).toBe(moves);
  });
});

describe('Notification and print', () => {
  it('asks the plug-in for permission and shows through it', async () => {
    answer = async (command) => (command === 'plugin:notification|request_permission' ? 'granted' : null);
    const seen: string[] = [];
    await expect(Notification.requestPermission((p) => seen.push(p))).resolves.toBe('granted');
    expect(Notification.permission).toBe('granted');
    expect(seen).toEqual(['granted']);

    const shown = new Notification('Reminder', { body: 'Send invoice' });
    let onshow = 0;
    shown.addEventListener('show', () => onshow++);
    await tick();
    expect(calls.at(-1)).toEqual({ command: 'plugin:notification|notify', args: { title: 'Reminder', body: 'Send invoice' } });
    expect(onshow).toBe(1);
  });

  it('reports a notification the desktop refused as an error event', async () => {
    answer = async () => Promise.reject('no notification service');
    const failed = new Notification('x');
    let errors = 0;
    failed.addEventListener('error', () => errors++);
    await tick();
    expect(errors).toBe(1);
  });

  it('prints through the web view', () => {
    window.print();
    expect(calls).toEqual([{ command: 'plugin:webview|print', args: undefined }]);
  });
});
