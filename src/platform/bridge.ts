// The page API of the desktop shell: typed calls over the bridge that the
// shell puts into every application page before its first script. Commands
// resolve with their JSON value or reject with the shell's error text.

export type EventMessage<T = unknown> = { event: string; id: number; payload: T };
export type UnlistenFn = () => Promise<void>;

export interface PageBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (message: EventMessage) => void, options?: { target?: string }): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<unknown>;
  emitTo(target: string, event: string, payload?: unknown): Promise<unknown>;
  readonly windowLabel: string;
}

declare global {
  interface Window {
    __PLATFORM_IPC__?: PageBridge;
    __QUIRPAD_API_URL__?: unknown;
    __QUIRPAD_SERVER__?: unknown;
  }
}

export function hasBridge(): boolean {
  return typeof window !== 'undefined' && window.__PLATFORM_IPC__ !== undefined;
}

function bridge(): PageBridge {
  const b = window.__PLATFORM_IPC__;
  if (!b) throw new Error('not running in the desktop shell');
  return b;
}

export function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  return bridge().invoke(command, args) as Promise<T>;
}

// The returned function ends the subscription (the shell's unlisten).
export function listen<T = unknown>(event: string, handler: (message: EventMessage<T>) => void): Promise<UnlistenFn> {
  return bridge().listen(event, handler as (message: EventMessage) => void);
}

export function unlisten(stop: UnlistenFn): Promise<void> {
  return stop();
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return bridge().emit(event, payload).then(() => undefined);
}

export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return bridge().emitTo(target, event, payload).then(() => undefined);
}

function windowCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:window|${command}`, { label: currentWindow.label, ...args });
}

export const currentWindow = {
  get label(): string {
    return bridge().windowLabel;
  },
  isFocused: () => windowCommand<boolean>('is_focused'),
  show: () => windowCommand<null>('show'),
  hide: () => windowCommand<null>('hide'),
  setFocus: () => windowCommand<null>('set_focus'),
  unminimize: () => windowCommand<null>('unminimize'),
  isFullscreen: () => windowCommand<boolean>('is_fullscreen'),
  setFullscreen: (value: boolean) => windowCommand<null>('set_fullscreen', { value }),
};

export const notification = {
  isPermissionGranted: () => invoke<boolean>('plugin:notification|is_permission_granted'),
  requestPermission: () => invoke<NotificationPermission>('plugin:notification|request_permission'),
  send: (title: string, body?: string) => invoke<null>('plugin:notification|notify', { title, body }),
};

export const opener = {
  openUrl: (url: string) => invoke<null>('plugin:opener|open_url', { url }),
};

// Links of the application's own scheme that started it, and those that
// reach it later (a second launch hands them over).
export const DEEP_LINK_EVENT = 'deep-link://new-url';
export const deepLink = {
  getCurrent: () => invoke<string[] | null>('plugin:deep-link|get_current'),
  onOpenUrl: (handler: (urls: string[]) => void) =>
    listen<string[] | string>(DEEP_LINK_EVENT, ({ payload }) =>
      handler(Array.isArray(payload) ? payload : [payload])),
};

export type Update = { version: string; currentVersion?: string; date?: string; body?: string; rid?: number };
export const updater = {
  check: () => invoke<Update | null>('plugin:updater|check'),
  downloadAndInstall: (update: Update) =>
    invoke<null>('plugin:updater|download_and_install', update.rid === undefined ? {} : { rid: update.rid }),
};

export const process = {
  restart: () => invoke<null>('plugin:process|restart'),
};
