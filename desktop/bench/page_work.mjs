// What the benchmark has the page do, the same text for the shell and the
// baseline: calls through window.__PLATFORM_IPC__.invoke, which both define
// with the same page-side JSON work, and fetches of the client's files.

// The command every page call sends: one of the shell's cheapest, answered
// without touching the desktop, and ignoring its arguments. The baseline
// answers the same command with the same reply.
export const CHEAP_COMMAND = 'plugin:app|version';

export const APP_URL = 'app://localhost/index.html';

// True only in the main window's application page, from the start of its
// document on: never in about:blank or another page a view may list first.
export const APP_PAGE_PROBE = `location.href === ${JSON.stringify(APP_URL)}
  && !!window.__PLATFORM_IPC__ && window.__PLATFORM_IPC__.windowLabel === 'main'`;

// The load's milestones, as the page's own clock dates them (epoch ms), once
// the load event has ended and the first contentful paint is recorded.
export const LOAD_MILESTONES = `(() => {
  const nav = performance.getEntriesByType('navigation')[0];
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  if (document.readyState !== 'complete' || !nav || !nav.loadEventEnd || !paint) return null;
  return {
    loadEnd: performance.timeOrigin + nav.loadEventEnd,
    firstPaint: performance.timeOrigin + paint.startTime,
  };
})()`;

const KB = 1024;
const MB = 1024 * KB;

// Page-call runs. The JSON text of the arguments is exactly `bytes` long
// ({"data":"xx…"}); without arguments the page sends {}. `scale` turns ms
// per call into the unit shown.
export const CALL_RUNS = [
  { key: 'call_sequential', label: 'page call, one at a time', calls: 10000, bytes: 0 },
  { key: 'call_in_flight', label: 'page call, 10,000 in flight', calls: 10000, bytes: 0,
    inFlight: true },
  { key: 'call_100B', label: 'page call, 100 B arguments', calls: 2000, bytes: 100 },
  { key: 'call_10KB', label: 'page call, 10 KB arguments', calls: 1000, bytes: 10 * KB },
  { key: 'call_1MB', label: 'page call, 1 MB arguments', calls: 20, bytes: MB, unit: 'ms' },
  { key: 'call_10MB', label: 'page call, 10 MB arguments', calls: 5, bytes: 10 * MB, unit: 'ms' },
];

// One run: a first call outside the timing (it also proves the command is
// answered), then the calls, one after another or all at once.
export function callRunScript({ calls, bytes, inFlight = false }) {
  return `(async () => {
    const ipc = window.__PLATFORM_IPC__;
    const command = ${JSON.stringify(CHEAP_COMMAND)};
    const args = ${bytes} ? { data: 'x'.repeat(${bytes} - 11) } : undefined;
    const answer = await ipc.invoke(command, args);
    const start = performance.now();
    if (${inFlight}) {
      await Promise.all(Array.from({ length: ${calls} }, () => ipc.invoke(command, args)));
    } else {
      for (let i = 0; i < ${calls}; i++) await ipc.invoke(command, args);
    }
    return { ms: performance.now() - start, answer };
  })()`;
}

// Every file of the client, fetched one after another, `passes` times; a
// query per pass keeps any cache out of the way.
export function assetRunScript(paths, passes) {
  return `(async () => {
    const paths = ${JSON.stringify(paths)};
    let bytes = 0;
    const start = performance.now();
    for (let pass = 0; pass < ${passes}; pass++) {
      for (const path of paths) {
        const response = await fetch(path + '?pass=' + pass, { cache: 'no-store' });
        bytes += (await response.arrayBuffer()).byteLength;
      }
    }
    return { ms: performance.now() - start, bytes };
  })()`;
}
