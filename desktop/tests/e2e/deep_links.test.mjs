// Links of the application's scheme: those the shell was started with answer
// get_current; those of a later launch reach the running page's listener.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { delay } from './harness/processes.mjs';
import { startShell, useSession } from './harness/session.mjs';

const ctx = useSession('deep-links');
let shell;
let main;

test('the links of the first launch answer get_current', async () => {
  shell = await startShell(ctx, { args: ['larkspin:/w/first/p/1', 'larkspin://host/not-a-path'] });
  main = await connectWindow(shell.inspectorPort, 'main');
  assert.deepEqual(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:deep-link|get_current")'),
    ['larkspin:/w/first/p/1']);
});

test('a second launch hands its link to the running page and exits', async () => {
  await main.evaluate(`(window.__e2eLinks = [],
    window.__PLATFORM_IPC__.listen('deep-link://new-url', (e) => window.__e2eLinks.push(e.payload)))`);
  for (const [name, link] of [['not-ours', 'larkspin://evil.example/w'], ['ours', 'larkspin:/w/abc/notes']]) {
    const second = await ctx.session.launch({ name: `second-${name}`, args: [link] });
    assert.deepEqual(await second.waitExit(15000), { code: 0, signal: null });
  }
  // Only the good link arrives, and it comes after the other launch was handled.
  const links = await main.waitUntil('window.__e2eLinks.length > 0 && window.__e2eLinks');
  await delay(300);
  assert.deepEqual(await main.evaluate('window.__e2eLinks'), [['larkspin:/w/abc/notes']]);
  assert.deepEqual(links, [['larkspin:/w/abc/notes']]);
  // get_current still answers the links that opened the application.
  assert.deepEqual(await main.evaluate('window.__PLATFORM_IPC__.invoke("plugin:deep-link|get_current")'),
    ['larkspin:/w/first/p/1']);
  main.close();
});
