// What the client needs of its host: a browser, the desktop shell or the mobile shell.

export type SecureStorage = {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
};

export type Platform = {
  kind: 'web' | 'desktop' | 'mobile';
  // Runs once per window before the client renders anything.
  init(): Promise<void>;
  kv: { get(key: string): string | null; set(key: string, value: string): void; remove(key: string): void };
  secureStorage: SecureStorage;
  notifications: {
    isAllowed(): boolean;
    request(): Promise<boolean>;
    show(title: string, body?: string): Promise<void>;
  };
  openExternal(url: string): Promise<void>;
  // Application paths from links that opened the application: those queued
  // before anyone listened first, then each new one.
  deepLinks: { subscribe(handler: (path: string) => void): () => void };
  print(): Promise<void>;
  // Runs `fn` while holding the lock `name`, shared by the application's windows.
  withLock<T>(name: string, fn: () => Promise<T>): Promise<T>;
  isHidden(): boolean;
  focus(): Promise<void>;
};
