// A stand-in for the shell's page bridge: commands answered by handlers the
// test sets, events fired by the test, every call recorded. Importing it puts
// it into the page, so import it before the modules under test.
import type { EventMessage, PageBridge } from '../platform/bridge';

type Handler = (args: Record<string, unknown>) => unknown;

export function installFakeBridge(label = 'main') {
  const handlers = new Map<string, Handler>();
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const listeners = new Map<string, Set<(message: EventMessage) => void>>();
  const secrets = new Map<string, string>();
  const bridge: PageBridge & { windowLabel: string } = {
    windowLabel: label,
    async invoke(command, args) {
      const a = (args ?? {}) as Record<string, unknown>;
      calls.push({ command, args: a });
      const handler = handlers.get(command);
      if (!handler) throw `Command ${command} not found`;
      return handler(a);
    },
    async listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return async () => {
        listeners.get(event)?.delete(handler);
      };
    },
    emit: (event, payload) => bridge.invoke('plugin:event|emit', { event, payload }),
    emitTo: (target, event, payload) => bridge.invoke('plugin:event|emit_to', { target, event, payload }),
  };
  Object.defineProperty(window, '__PLATFORM_IPC__', { value: bridge, configurable: true, writable: true });

  const fake = {
    bridge,
    calls,
    secrets,
    on(command: string, handler: Handler) {
      handlers.set(command, handler);
    },
    off(command: string) {
      handlers.delete(command);
    },
    fire(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler({ event, id: 0, payload });
    },
    listening: (event: string) => (listeners.get(event)?.size ?? 0) > 0,
    argsOf: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
    commands: () => calls.map((c) => c.command),
    // The keyring behind secure_get, secure_set and secure_remove.
    keepSecrets() {
      fake.on('secure_get', ({ key }) => secrets.get(key as string) ?? null);
      fake.on('secure_set', ({ key, value }) => (secrets.set(key as string, value as string), null));
      fake.on('secure_remove', ({ key }) => (secrets.delete(key as string), null));
    },
    reset() {
      calls.length = 0;
      handlers.clear();
      secrets.clear();
      fake.keepSecrets();
    },
  };
  fake.keepSecrets();
  return fake;
}

export const fake = installFakeBridge();
