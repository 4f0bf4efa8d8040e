// Drives the pages of a running shell through WebKit's remote inspector
// (WEBKIT_INSPECTOR_HTTP_SERVER): no hook in the product is needed.
//
// The server's list page shows one inspectable per web view: the page's title,
// its address and its socket "/socket/<connection>/<target>/WebPage". Both
// windows show the same entry page, so a window is found by asking each page
// for its label (connectWindow). On that socket the page's current
// web-process target is announced by Target.targetCreated; a navigation that
// changes process announces a provisional target and commits it later, so
// messages go to whichever target is committed at the time.
import http from 'node:http';
import WebSocket from 'ws';

import { delay, waitFor } from './processes.mjs';

function httpGet(port, path) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve(body));
    });
    req.on('error', reject);
    req.setTimeout(5000, () => req.destroy(new Error('inspector list timed out')));
  });
}

const unescapeHtml = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
  .replace(/&#39;/g, "'").replace(/&amp;/g, '&');

// The inspectable pages: [{ title, url, socket }], as the list page shows them.
export async function listPages(port) {
  const html = await httpGet(port, '/');
  const pages = [];
  const row = /<div class="targetname">(.*?)<\/div><div class="targeturl">(.*?)<\/div>.*?(\/socket\/\d+\/\d+\/WebPage)/g;
  for (let m = row.exec(html); m; m = row.exec(html)) {
    pages.push({ title: unescapeHtml(m[1]), url: unescapeHtml(m[2]), socket: m[3] });
  }
  return pages;
}

export class EvaluationError extends Error {}

// A target takes one inspector connection at a time: sockets held open here.
const held = new Set();

export class InspectedPage {
  constructor(ws, socket) {
    this.ws = ws;
    this.socket = socket;
    this.target = null;
    this.provisional = new Set();
    this.nextId = 1;
    this.pending = new Map();
    ws.on('message', (data) => this.#receive(JSON.parse(data.toString())));
    ws.on('close', () => this.#failPending(() => true, 'inspector socket closed'));
  }

  static async connect(port, socket) {
    const key = `${port}${socket}`;
    if (held.has(key)) throw new Error(`${socket} is already connected`);
    const ws = new WebSocket(`ws://127.0.0.1:${port}${socket}`);
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    held.add(key);
    ws.on('close', () => held.delete(key));
    const page = new InspectedPage(ws, socket);
    try {
      await waitFor('the page target', () => page.target, { timeout: 5000, interval: 20 });
    } catch (error) {
      page.close();
      throw error;
    }
    return page;
  }

  #receive(msg) {
    const params = msg.params ?? {};
    switch (msg.method) {
      case 'Target.targetCreated': {
        const info = params.targetInfo;
        if (info.type !== 'page') break;
        if (info.isProvisional) this.provisional.add(info.targetId);
        else this.target = info.targetId;
        break;
      }
      case 'Target.didCommitProvisionalTarget':
        this.provisional.delete(params.newTargetId);
        this.target = params.newTargetId;
        this.#failPending((p) => p.target === params.oldTargetId, 'page navigated away');
        break;
      case 'Target.targetDestroyed':
        this.provisional.delete(params.targetId);
        if (this.target === params.targetId) this.target = null;
        this.#failPending((p) => p.target === params.targetId, 'page target destroyed');
        break;
      case 'Target.dispatchMessageFromTarget': {
        const inner = JSON.parse(params.message);
        const waiting = inner.id !== undefined && this.pending.get(inner.id);
        if (!waiting) break;
        this.pending.delete(inner.id);
        if (inner.error) waiting.reject(new Error(inner.error.message));
        else waiting.resolve(inner.result);
        break;
      }
      default:
        break;
    }
  }

  #failPending(which, reason) {
    for (const [id, p] of this.pending) {
      if (!which(p)) continue;
      this.pending.delete(id);
      p.reject(new Error(reason));
    }
  }

  // One protocol command to the page's current target.
  async send(method, params = {}, { timeout = 10000 } = {}) {
    const target = await waitFor('a committed page target', () => this.target, { timeout, interval: 20 });
    const id = this.nextId++;
    const message = JSON.stringify({ id, method, params });
    const answer = new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method} timed out`));
      }, timeout);
      this.pending.set(id, {
        target,
        resolve: (v) => { clearTimeout(timer); resolve(v); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
    });
    this.ws.send(JSON.stringify({
      id: this.nextId++, method: 'Target.sendMessageToTarget', params: { targetId: target, message },
    }));
    return answer;
  }

  // The value of `expression` in the page's top frame, a promise awaited,
  // carried back as JSON. WebKit's evaluate does not wait for promises:
  // Runtime.awaitPromise does, given the promise's object id.
  // An exception in the page becomes an EvaluationError with its message.
  async evaluate(expression, { timeout = 10000 } = {}) {
    const wrapped = `Promise.resolve((${expression})).then((v) => JSON.stringify({ v }))`;
    const evaluated = await this.send('Runtime.evaluate', { expression: wrapped, objectGroup: 'e2e' },
      { timeout });
    let { result, wasThrown } = evaluated;
    if (!wasThrown) {
      ({ result, wasThrown } = await this.send('Runtime.awaitPromise', {
        promiseObjectId: result.objectId, returnByValue: true,
      }, { timeout }));
      this.send('Runtime.releaseObjectGroup', { objectGroup: 'e2e' }).catch(() => {});
    }
    if (wasThrown || result.type !== 'string') {
      throw new EvaluationError(result.description ?? String(result.value));
    }
    return JSON.parse(result.value).v;
  }

  // Polls `expression` until it is truthy; returns its value. Evaluations that
  // fail meanwhile (a navigation in progress) count as not yet.
  async waitUntil(expression, { timeout = 15000 } = {}) {
    return waitFor(`the page: ${expression}`, () => this.evaluate(expression, { timeout: 3000 }),
      { timeout, interval: 100 });
  }

  // Navigates the top frame and waits until `url` has loaded.
  async navigate(url, { timeout = 15000 } = {}) {
    // One round trip: the answer leaves before the page goes away.
    await this.send('Runtime.evaluate', { expression: `location.href = ${JSON.stringify(url)}` });
    await delay(100);
    return this.waitUntil(
      `location.href === ${JSON.stringify(url)} && document.readyState === 'complete'`, { timeout });
  }

  // Reloads the top frame and waits for the new document to load.
  async reload({ timeout = 15000 } = {}) {
    await this.evaluate('(window.__e2eOldDocument = true)');
    await this.send('Runtime.evaluate', { expression: 'location.reload()' });
    return this.waitUntil("!window.__e2eOldDocument && document.readyState === 'complete'", { timeout });
  }

  close() {
    this.ws.close();
  }
}

// Connects to every page the shell lists and keeps the one for which
// `probe` (an expression) evaluates to `expected`; closes the others.
export async function connectPage(port, probe, expected, { timeout = 20000 } = {}) {
  return waitFor(`an inspectable page where ${probe} is ${JSON.stringify(expected)}`, async () => {
    for (const { socket } of await listPages(port)) {
      if (held.has(`${port}${socket}`)) continue;
      const page = await InspectedPage.connect(port, socket);
      let value;
      try {
        value = await page.evaluate(probe, { timeout: 3000 });
      } catch {
        // not ready yet, or not the page
      }
      if (value === expected) return page;
      page.close();
    }
    return undefined;
  }, { timeout, interval: 250 });
}

// The application page of the window `label`, through its page bridge.
export function connectWindow(port, label, options) {
  return connectPage(port, 'window.__PLATFORM_IPC__ && window.__PLATFORM_IPC__.windowLabel', label, options);
}
