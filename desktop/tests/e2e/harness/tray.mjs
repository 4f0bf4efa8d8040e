// The desktop's tray host, played by tray_host.py on the session's bus: it
// owns org.kde.StatusNotifierWatcher, so tray icons register with it, and it
// reads their properties and menus and clicks their entries as a panel does.
// It also records the items' change signals and the launcher-entry signals
// on the bus.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { waitFor } from './processes.mjs';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'tray_host.py');

export class TrayHost {
  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.pending = new Map();
    let buffer = '';
    this.ready = new Promise((resolve, reject) => {
      child.proc.stdout.on('data', (text) => {
        buffer += text;
        for (let end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
          const message = JSON.parse(buffer.slice(0, end));
          buffer = buffer.slice(end + 1);
          if (message.ready) resolve();
          const waiting = this.pending.get(message.id);
          if (!waiting) continue;
          this.pending.delete(message.id);
          if ('error' in message) waiting.reject(new Error(message.error));
          else waiting.resolve(message.result);
        }
      });
      child.exited.then(() => reject(new Error(`the tray host ended: ${child.stderr}`)));
    });
  }

  // Debian's Python, which has the GObject bindings.
  static async start(session, name = 'tray-host') {
    const child = session.start(name, '/usr/bin/python3', [script], { stdio: ['pipe', 'pipe', 'pipe'] });
    const host = new TrayHost(child);
    await host.ready;
    return host;
  }

  request(op, args = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.proc.stdin.write(`${JSON.stringify({ id, op, ...args })}\n`);
    });
  }

  async waitForItem(index = 0) {
    await waitFor(`tray item ${index} to register`, async () => (await this.request('items')).length > index);
    return index;
  }

  properties(item = 0) {
    return this.request('properties', { item });
  }

  // The menu's entries (the root's children), as { id, properties, children }.
  async menu(item = 0) {
    return (await this.request('layout', { item })).children;
  }

  click(entry, item = 0) {
    return this.request('click', { item, entry });
  }

  badges() {
    return this.request('badges');
  }

  // The items' change signals so far, as { member, args }: a panel reads an
  // item's properties again only when one of them tells it to.
  signals() {
    return this.request('signals');
  }

  stop() {
    return this.child.stop();
  }
}
