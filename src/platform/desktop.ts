// The client in the desktop shell: the shell's bridge for commands and events,
// its keyring for secrets, its plug-ins for notifications, links and updates.
import { promptDialog } from '../app/dialog';
import { showErrorToast } from '../store/toasts';
import { startBadgeSync } from './badge';
import { currentWindow, deepLink, invoke, listen, notification, opener } from './bridge';
import { registerCommands, runMenuCommand } from './commands';
import { navigate, pathFromDeepLink } from './navigation';
import type { Platform } from './types';
import { checkForUpdates } from './updates';
import { webPlatform } from './web';
import { startWindowThemeSync } from './windowTheme';

export const QUICK_LABEL = 'quick';
export const UPDATE_CHECK_DELAY_MS = 5000;

export type ServerGlobal = { url: string; switchable: boolean; defaultUrl: string };

// A missing or malformed global is one with no address that cannot be switched.
export function readServerGlobal(value: unknown): ServerGlobal {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  return {
    url: typeof v.url === 'string' ? v.url : '',
    switchable: v.switchable === true,
    defaultUrl: typeof v.defaultUrl === 'string' ? v.defaultUrl : '',
  };
}

export const isApple = () => /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

let focused = true;
let notificationsAllowed = false;
const pendingLinks: string[] = [];
let linkHandler: ((path: string) => void) | null = null;

function receiveLink(url: string): void {
  const path = pathFromDeepLink(url);
  if (!path) return;
  if (linkHandler) linkHandler(path);
  else pendingLinks.push(path);
}

async function bringForward(): Promise<void> {
  // Each step is worth trying whatever the one before gave.
  await currentWindow.unminimize().catch(() => {});
  await currentWindow.show().catch(() => {});
  await currentWindow.setFocus().catch(() => {});
}

function followFocus(): void {
  focused = document.hasFocus();
  currentWindow.isFocused().then((f) => (focused = f), () => {});
  window.addEventListener('focus', () => (focused = true));
  window.addEventListener('blur', () => (focused = false));
}

async function toggleFullscreen(): Promise<void> {
  await currentWindow.setFullscreen(!(await currentWindow.isFullscreen()));
}

// Desktops other than Apple's have no full-screen item of their own in every
// window manager; F11 is where their users look for it.
function registerDesktopCommands(): void {
  registerCommands([{ id: 'app.fullscreen', title: 'Toggle Full Screen', group: 'View', keys: ['F11'], global: true, run: toggleFullscreen }]);
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'F11' || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
    e.preventDefault();
    toggleFullscreen().catch((error) => showErrorToast(error));
  });
}

async function changeServer(server: ServerGlobal): Promise<void> {
  const url = await promptDialog({
    title: 'Change server',
    message: 'The address of the server this app uses.',
    label: 'Server address',
    value: server.url || server.defaultUrl,
    cancel: 'Cancel',
    confirm: 'Change',
  });
  if (url === null) return;
  await invoke('set_server', { url }).catch((error) => showErrorToast(error));
}

async function init(): Promise<void> {
  if (currentWindow.label === QUICK_LABEL) {
    // The quick window is the capture form and nothing else: no router,
    // stores, listeners, today count or update check start there.
    const { mountQuickCapture } = await import('../pages/QuickCapture');
    mountQuickCapture(document.getElementById('root') ?? document.body);
    return new Promise<never>(() => {});
  }
  followFocus();
  notificationsAllowed = await notification.isPermissionGranted().catch(() => false);

  const opened = await deepLink.getCurrent().catch(() => null);
  for (const url of opened ?? []) receiveLink(url);
  await deepLink
    .onOpenUrl((urls) => {
      urls.forEach(receiveLink);
      void bringForward();
    })
    .catch(() => {});

  if (!isApple()) registerDesktopCommands();

  const server = readServerGlobal(window.__QUIRPAD_SERVER__);
  const subscriptions = [
    listen<unknown>('menu-command', ({ payload }) => {
      if (typeof payload === 'string') runMenuCommand(payload);
    }),
    listen<unknown>('open-path', ({ payload }) => {
      if (typeof payload === 'string' && payload.startsWith('/')) navigate(payload);
    }),
    listen('check-updates', () => void checkForUpdates({ interactive: true })),
  ];
  if (server.switchable) subscriptions.push(listen('change-server', () => void changeServer(server)));
  await Promise.all(subscriptions.map((s) => s.catch(() => {})));

  setTimeout(() => {
    startBadgeSync();
    if (!isApple()) startWindowThemeSync();
  }, 0);
  setTimeout(() => void checkForUpdates({ interactive: false }), UPDATE_CHECK_DELAY_MS);
}

export const desktopPlatform: Platform = {
  ...webPlatform,
  kind: 'desktop',
  init,
  secureStorage: {
    get: async (key) => (await invoke<string | null>('secure_get', { key })) ?? null,
    set: async (key, value) => {
      await invoke('secure_set', { key, value });
    },
    remove: async (key) => {
      await invoke('secure_remove', { key });
    },
  },
  notifications: {
    isAllowed: () => notificationsAllowed,
    request: async () => {
      notificationsAllowed = (await notification.requestPermission()) === 'granted';
      return notificationsAllowed;
    },
    show: async (title, body) => {
      await notification.send(title, body);
    },
  },
  openExternal: async (url) => {
    await opener.openUrl(url);
  },
  deepLinks: {
    subscribe(handler) {
      linkHandler = handler;
      pendingLinks.splice(0).forEach(handler);
      return () => {
        if (linkHandler === handler) linkHandler = null;
      };
    },
  },
  print: async () => {
    await invoke('plugin:webview|print');
  },
  isHidden: () => !focused,
  focus: bringForward,
};
