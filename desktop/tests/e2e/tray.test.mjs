// The tray icon as a desktop's tray host sees it over the session bus, its
// menu clicked there, and the launcher badge; then, with the client signed in
// to a stand-in server, its count of tasks due today beside the icon and its
// pages reached from the tray menu.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { frameField, signIn, startStandInApi, USER } from './harness/api.mjs';
import { connectWindow } from './harness/inspector.mjs';
import { delay, waitFor } from './harness/processes.mjs';
import { MAIN_TITLE, startShell, useSession } from './harness/session.mjs';
import { TrayHost } from './harness/tray.mjs';

const ctx = useSession('tray', {
  async setup() {
    api = await startStandInApi();
  },
  async teardown() {
    main?.close();
    await api?.close();
  },
});
let api;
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
  shell = await startShell(ctx, { exe: 'larkspin_e2e' });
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
  await ctx.x.waitForHidden(shell.mainWindow, 'the main window');

  const today = (await host.menu()).find((e) => label(e) === 'Today');
  await host.click(today.id);
  await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  await ctx.x.waitForFocus(shell.mainWindow, 'the main window');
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

// What a panel shows of the count: the text beside the icon, the tooltip,
// and the launcher badge last sent.
async function todayShown() {
  const p = await host.properties();
  return { label: p.XAyatanaLabel, tooltip: p.ToolTip[2], badge: (await host.badges()).at(-1)?.properties };
}

// Opens a path in the main window's client, as the quick-capture page does
// after it made a page there.
async function openPath(where) {
  await main.evaluate(`window.__PLATFORM_IPC__.emitTo('main', 'open-path', ${JSON.stringify(where)})`);
  await main.waitUntil(`${frameField('path')} === ${JSON.stringify(where)}`);
}

test('signed in, the user\'s count of tasks due by today reaches the icon, its tooltip and the badge, and follows the tasks the client holds', async () => {
  // The page's own calendar date; a task due then is overdue after midnight, and still counts.
  const today = await main.evaluate(`(() => {
    const d = new Date();
    return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('-');
  })()`);
  const task = (id, workspaceId, fields) => ({ id, workspaceId, title: id, status: 'open', createdBy: 'u2', ...fields });
  api.state.tasks = [
    task('assigned', 'ws-1', { dueDate: today, assigneeId: USER.id }),
    task('overdue, own', 'ws-1', { dueDate: '2000-01-31', createdBy: USER.id }),
    task('someone else\'s', 'ws-1', { dueDate: today, assigneeId: 'u2' }),
    task('later', 'ws-2', { dueDate: '2999-01-01', assigneeId: USER.id }),
  ];
  const steps = [
    ['signed in, "Home" open', () => signIn(main, api),
      { label: '2', tooltip: 'Larkspin: 2 tasks due today', badge: { count: 2, 'count-visible': true } }],
    ['"Work" open: nothing of the user due', () => openPath('/w/ws-2/tasks/today'),
      { label: '', tooltip: 'Larkspin: nothing due today', badge: { count: 0, 'count-visible': false } }],
    ['"Home" again, one task done meanwhile', () => {
      api.state.tasks[0].status = 'done';
      return openPath('/w/ws-1/tasks/today');
    }, { label: '1', tooltip: 'Larkspin: 1 task due today', badge: { count: 1, 'count-visible': true } }],
  ];
  for (const [what, act, expected] of steps) {
    const seen = (await host.signals()).length;
    await act();
    // The first sync after the tasks arrive carries the count: no waiting for the periodic one.
    const shown = await waitFor(what, async () => isDeepStrictEqual(await todayShown(), expected)).catch(() => false);
    if (!shown) assert.deepEqual(await todayShown(), expected, what);
    // A panel reads the item again only when told to.
    const signals = (await host.signals()).slice(seen);
    assert.deepEqual(signals.filter((s) => s.member === 'XAyatanaNewLabel').at(-1)?.args, [expected.label, ''], what);
    assert.ok(signals.some((s) => s.member === 'NewToolTip'), what);
  }
});

test('signed in with a workspace open, the tray\'s "Upcoming" and "Today" move the main page there and show it', async () => {
  await main.evaluate('(window.__e2eSameDocument = true)');
  for (const [entry, where] of [['Upcoming', '/w/ws-1/tasks/upcoming'], ['Today', '/w/ws-1/tasks/today']]) {
    await ctx.x.close(shell.mainWindow);
    await ctx.x.waitForHidden(shell.mainWindow, 'the main window');
    await host.click((await host.menu()).find((e) => label(e) === entry).id);
    await main.waitUntil(`${frameField('path')} === ${JSON.stringify(where)}`);
    await ctx.x.waitForShown(shell.mainWindow, 'the main window');
  }
  assert.deepEqual(await main.evaluate(`[${frameField('workspace')}, window.__e2eSameDocument]`), ['Home', true]);
});

test('"Quit Larkspin" ends the shell with status 0 and takes its icon file along', async () => {
  const { IconThemePath, IconName } = await host.properties();
  const quit = (await host.menu()).find((e) => label(e) === `Quit ${MAIN_TITLE}`);
  await host.click(quit.id);
  assert.deepEqual(await shell.waitExit(15000), { code: 0, signal: null });
  assert.ok(!fs.existsSync(path.join(IconThemePath, `${IconName}.svg`)), 'the icon file is removed');
});
