// A stand-in notification server on the session's private bus, recording what
// it is asked to show.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { waitFor } from './processes.mjs';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'notification_server.py');

// { shown(): the notifications so far, waitFor(count) }
export async function standInNotificationServer(ctx) {
  const log = path.join(ctx.session.root, 'notifications.jsonl');
  fs.writeFileSync(log, '');
  // Debian's interpreter, where python3-dbus and python3-gi are.
  ctx.session.start('notification-server', '/usr/bin/python3', [script, log]);
  await waitFor('the stand-in notification server', () => ctx.session.hasBusOwner('org.freedesktop.Notifications'));
  const shown = () => fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  return {
    shown,
    waitFor: (count) => waitFor(`${count} notifications`, () => shown().length >= count && shown()),
  };
}
