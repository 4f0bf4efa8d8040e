// The tray icon as a desktop's tray host sees it over the session bus, its
// menu clicked there, and the launcher badge.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { MAIN_TITLE, startShell, useSession } from './harness/session.mjs';
import { TrayHost } from './harness/tray.mjs';

const ctx = useSession('tray', { teardown: () => main?.close() });
let shell;
let host;
let main;

const label = (entry) => entry.properties.label;

// The page of "main" records the menu commands it receives.
async function listenToMenuCommands() {
  main = await connectWindow(shell.inspectorPort, 'main');
  await main.waitUntil("document.readyState === 'complete'");
  await main.evaluate(`(window.__e2eMenu = [],
    window.__PLATFORM_IPC__.listen('menu-command', (e) => window.__e2eMenu.push(e.payload)).then(() => true))`);
}

test('a tray host that starts after the shell still gets the item', async () => {
  shell = await startShell(ctx);
  await listenToMenuCommands();
  assert.equal(await ctx.session.hasBusOwner('org.kde.StatusNotifierWatcher'), false);
  host = await TrayHost.start(ctx.session);
  await host.waitForItem();
});

test('the item: the product name in the tooltip, no title, a 64 × 64 black icon the panel may recolour', async () => {
  // The main window's page reports its count (none signed in: 0) as it starts.
  const p = await waitFor('the client\'s first count', async () => {
    const props = await host.properties();
    return props.ToolTip[2] === 'Larkspin: nothing due today' && props;
  });
  assert.deepEqual(p.ToolTip, ['', [], 'Larkspin: nothing due today', '']);
  assert.equal(p.XAyatanaLabel, '', 'no text beside the icon for a count of 0');
  assert.equal(p.Title, 'Larkspin');
  assert.equal(p.Status, 'Active');
  assert.equal(p.ItemIsMenu, true, 'a left click opens the menu');

  assert.equal(p.IconPixmap.length, 1);
  const [width, height, argb] = p.IconPixmap[0];
  assert.deepEqual([width, height, argb.length], [64, 64, 64 * 64 * 4]);
  // ARGB: the alpha byte first; every pixel black.
  const alphas = new Set();
  for (let i = 0; i < argb.length; i += 4) {
    assert.deepEqual(argb.slice(i + 1, i + 4), [0, 0, 0], `pixel ${i / 4}`);
    alphas.add(argb[i]);
  }
  assert.ok(alphas.has(0) && alphas.has(255) && alphas.size > 2, [...alphas].join());

  assert.match(p.IconName, /-symbolic$/);
  const svg = fs.readFileSync(path.join(p.IconThemePath, `${p.IconName}.svg`), 'utf8');
  assert.match(svg, /^<svg [^>]*viewBox="0 0 64 64"/);
});

test('the menu: eight entries, Quick Capture with its shortcut', async () => {
  const entries = await host.menu();
  assert.deepEqual(entries.map((e) => label(e) ?? e.properties.type), [
    'Open Larkspin', 'Quick Capture\u2026', 'separator', 'Today', 'Upcoming', 'New Page', 'separator',
    'Quit Larkspin',
  ]);
  const quick = entries.find((e) => label(e) === 'Quick Capture\u2026');
  assert.deepEqual(quick.properties.shortcut, [['Control', 'Alt', 'n']]);
  assert.deepEqual(entries.filter((e) => e.properties.shortcut).length, 1);
});

test('"Today" brings the hidden main window forward and its page receives nav.today', async () => {
  await ctx.x.close(shell.mainWindow);
  await waitFor('the main window to hide', async () => !(await ctx.x.isViewable(shell.mainWindow)));

  const today = (await host.menu()).find((e) => label(e) === 'Today');
  await host.click(today.id);
  await waitFor('the main window to show', () => ctx.x.isViewable(shell.mainWindow));
  await waitFor('the main window to have the focus', async () => (await ctx.x.activeWindow()) === shell.mainWindow);
  await main.waitUntil('window.__e2eMenu.length > 0');
  await delay(300);
  assert.deepEqual(await main.evaluate('window.__e2eMenu'), ['nav.today'], 'once');
});

test('the launcher badge: the count for the desktop entry, hidden again at 0', async () => {
  const update = (value) => main.evaluate(
    `window.__PLATFORM_IPC__.invoke('plugin:window|set_badge_count', { value: ${JSON.stringify(value)} })`);
  await update(3);
  await update(0);
  await update(null);
  const badges = await waitFor('three launcher updates', async () => {
    const seen = await host.badges();
    return seen.length >= 3 && seen;
  });
  assert.deepEqual(badges, [
    { uri: 'application://com.kestrelux.larkspin.desktop', properties: { count: 3, 'count-visible': true } },
    { uri: 'application://com.kestrelux.larkspin.desktop', properties: { count: 0, 'count-visible': false } },
    { uri: 'application://com.kestrelux.larkspin.desktop', properties: { count: 0, 'count-visible': false } },
  ]);
});

test('"Quit Larkspin" ends the shell with status 0 and takes its icon file along', async () => {
  const { IconThemePath, IconName } = await host.properties();
  const quit = (await host.menu()).find((e) => label(e) === `Quit ${MAIN_TITLE}`);
  await host.click(quit.id);
  assert.deepEqual(await shell.waitExit(15000), { code: 0, signal: null });
  assert.ok(!fs.existsSync(path.join(IconThemePath, `${IconName}.svg`)), 'the icon file is removed');
});
