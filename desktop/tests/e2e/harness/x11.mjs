// Looking at windows as the X server and the window manager see them, and
// acting on them as a user would.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { promisify } from 'node:util';

import { waitFor } from './processes.mjs';

const run = promisify(execFile);

export function hexId(id) {
  return `0x${Number(id).toString(16).padStart(8, '0')}`;
}

export class X11 {
  constructor(session) {
    this.session = session;
  }

  async exec(command, args) {
    const { stdout } = await run(command, args, { env: this.session.env, maxBuffer: 16 << 20 });
    return stdout;
  }

  // The windows the window manager manages (mapped ones), with their frames' geometry.
  async windows() {
    const out = await this.exec('wmctrl', ['-lG']);
    return out.split('\n').filter(Boolean).map((line) => {
      const [id, desktop, x, y, width, height, , ...title] = line.trim().split(/\s+/);
      return {
        id: hexId(Number(id)),
        desktop: Number(desktop),
        x: Number(x), y: Number(y), width: Number(width), height: Number(height),
        title: title.join(' '),
      };
    });
  }

  async findWindow(title) {
    return (await this.windows()).find((w) => w.title === title)?.id;
  }

  async waitForWindow(title, { timeout = 20000 } = {}) {
    return waitFor(`a window titled "${title}"`, () => this.findWindow(title), { timeout });
  }

  async waitForNoWindow(title, { timeout = 10000 } = {}) {
    await waitFor(`no window titled "${title}"`, async () => (await this.findWindow(title)) === undefined,
      { timeout });
  }

  // The client area: position on the root window and size, without the frame.
  async geometry(id) {
    const out = await this.exec('xdotool', ['getwindowgeometry', '--shell', id]);
    const v = Object.fromEntries(out.split('\n').filter(Boolean).map((l) => l.split('=')));
    return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
  }

  async property(id, name) {
    const out = await this.exec('xprop', ['-id', id, name]);
    return /not found|no such atom/.test(out) ? null : out;
  }

  // _NET_WM_STATE atoms without their prefix: ABOVE, HIDDEN, FOCUSED, ...
  async wmState(id) {
    const out = await this.property(id, '_NET_WM_STATE');
    if (!out || !out.includes('=')) return [];
    return out.split('=')[1].split(',').map((s) => s.trim().replace(/^_NET_WM_STATE_/, '')).filter(Boolean);
  }

  // What the window manager lets the user do: MOVE, RESIZE, MINIMIZE, ...
  async allowedActions(id) {
    const out = await this.property(id, '_NET_WM_ALLOWED_ACTIONS');
    if (!out || !out.includes('=')) return [];
    return out.split('=')[1].split(',').map((s) => s.trim().replace(/^_NET_WM_ACTION_/, '')).filter(Boolean);
  }

  // What _MOTIF_WM_HINTS asks for: { functions, decorations }, each a bit set
  // or null when the hint leaves it to the window manager.
  async motifHints(id) {
    const out = await this.property(id, '_MOTIF_WM_HINTS');
    if (!out || !out.includes('=')) return { functions: null, decorations: null };
    const [flags, functions, decorations] = out.split('=')[1].split(',').map((s) => Number(s.trim()));
    return { functions: flags & 1 ? functions : null, decorations: flags & 2 ? decorations : null };
  }

  // The frame the window manager drew around the window: [left, right, top, bottom].
  async frameExtents(id) {
    const out = await this.property(id, '_NET_FRAME_EXTENTS');
    return out && out.includes('=') ? out.split('=')[1].split(',').map((s) => Number(s.trim())) : null;
  }

  // Minimum and maximum size from WM_NORMAL_HINTS; null for one not given.
  async sizeHints(id) {
    const out = (await this.property(id, 'WM_NORMAL_HINTS')) ?? '';
    const size = (kind) => {
      const m = new RegExp(`program specified ${kind} size: (\\d+) by (\\d+)`).exec(out);
      return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
    };
    return { min: size('minimum'), max: size('maximum') };
  }

  async isViewable(id) {
    const out = await this.exec('xwininfo', ['-id', id]);
    return /Map State: IsViewable/.test(out);
  }

  async activeWindow() {
    const out = await this.exec('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
    const m = /window id # (0x[0-9a-f]+)/.exec(out);
    return m ? hexId(Number(m[1])) : null;
  }

  // `what` names the window in the timeout's message.
  async waitForShown(id, what = 'the window') {
    await waitFor(`${what} to show`, () => this.isViewable(id));
  }

  async waitForHidden(id, what = 'the window') {
    await waitFor(`${what} to hide`, async () => !(await this.isViewable(id)));
  }

  async waitForFocus(id, what = 'the window') {
    await waitFor(`${what} to have the focus`, async () => (await this.activeWindow()) === id);
  }

  async screenSize() {
    const out = await this.exec('xdotool', ['getdisplaygeometry']);
    const [width, height] = out.trim().split(/\s+/).map(Number);
    return { width, height };
  }

  // A user's close: the window manager sends WM_DELETE_WINDOW.
  async close(id) {
    await this.exec('wmctrl', ['-i', '-c', id]);
  }

  async key(keys) {
    await this.exec('xdotool', ['key', keys]);
  }

  // A click of the first button at (x, y) of the window's client area.
  async click(id, x, y) {
    await this.exec('xdotool', ['mousemove', '--window', id, String(x), String(y), 'click', '1']);
  }

  // Through the window manager, as a user dragging and resizing does.
  async moveResize(id, { x, y, width, height }) {
    await this.exec('wmctrl', ['-i', '-r', id, '-e', `0,${x},${y},${width},${height}`]);
  }

  // Moves without touching the size.
  async move(id, { x, y }) {
    await this.exec('wmctrl', ['-i', '-r', id, '-e', `0,${x},${y},-1,-1`]);
  }

  async activate(id) {
    await this.exec('wmctrl', ['-i', '-a', id]);
  }

  // PNG of one window (`id`) or of the whole screen ('root').
  async screenshot(id, file) {
    await run('/usr/bin/import', ['-display', this.session.display, '-window', id, file],
      { env: this.session.env });
    return file;
  }

  // The client area on the root window as the X server has it.
  async clientArea(id) {
    const out = await this.exec('xwininfo', ['-id', id]);
    const value = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)[1]);
    return { x: value('Absolute upper-left X'), y: value('Absolute upper-left Y'), width: value('Width'), height: value('Height') };
  }

  // PNG of a part of the screen, { x, y, width, height }, windows on top included.
  async screenshotArea({ x, y, width, height }, file) {
    const whole = `${file}.root.png`;
    await this.screenshot('root', whole);
    await run('/usr/bin/convert', [whole, '-crop', `${width}x${height}+${x}+${y}`, '+repage', file]);
    await fs.promises.rm(whole, { force: true });
    return file;
  }

  // Number of distinct colours in an image: 1 for a blank one.
  async colourCount(file) {
    const { stdout } = await run('/usr/bin/convert', [file, '-format', '%k', 'info:']);
    return Number(stdout.trim());
  }
}
