// A stand-in for the desktop's default browser and mail program: a desktop
// entry in the session's private data folder, made the default handler of
// http, https, mailto and tel, that writes each address it is asked to open
// to a file and ends. Call it before the shell starts, so that the desktop's
// handler lookup finds it from the first request on.
import fs from 'node:fs';
import path from 'node:path';

import { waitFor } from './processes.mjs';

const SCHEMES = ['http', 'https', 'mailto', 'tel'];
const DESKTOP_ID = 'larkspin-e2e-opener.desktop';

export function standInOpener(ctx) {
  const { session } = ctx;
  const dir = fs.mkdtempSync(path.join(session.root, 'opener-'));
  const log = path.join(dir, 'opened.txt');
  const program = path.join(dir, 'open');
  // One address per line: the desktop hands over parsed URLs, which hold no
  // line breaks.
  fs.writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });

  const applications = path.join(session.dataHome, 'applications');
  fs.mkdirSync(applications, { recursive: true });
  const mimeTypes = SCHEMES.map((s) => `x-scheme-handler/${s}`);
  fs.writeFileSync(path.join(applications, DESKTOP_ID), [
    '[Desktop Entry]',
    'Type=Application',
    'Name=Stand-in opener',
    `Exec=${program} %u`,
    'NoDisplay=true',
    `MimeType=${mimeTypes.join(';')};`,
    '',
  ].join('\n'));
  const defaults = mimeTypes.map((t) => `${t}=${DESKTOP_ID}`).join('\n');
  fs.writeFileSync(path.join(session.configHome, 'mimeapps.list'),
    `[Default Applications]\n${defaults}\n`);

  const opened = async () => {
    try {
      return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean);
    } catch (error) {
      if (error.code === 'ENOENT') return [];
      throw error;
    }
  };
  return {
    opened,
    waitFor: (url, { timeout = 10000 } = {}) =>
      waitFor(`the opener to be asked for ${url}`, async () => (await opened()).includes(url),
        { timeout }),
  };
}
