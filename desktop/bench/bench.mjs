// The shell against a bare web view doing the same work (baseline.cpp), in
// one run on one private desktop session, both driven the same way through
// WebKit's inspector. Rounds alternate which program goes first, so that
// drift on the machine falls on both alike; every figure is kept per round
// and reported with its spread, and the shell's cost as the median of the
// per-round ratios. BENCH_ROUNDS sets the number of rounds (9 by default).
//
// Per launch: start-up to the load event's end and to the first contentful
// paint (from spawning, as the page's own clock dates them), CPU time of the
// process tree when the load is seen, PSS and USS of the tree a second after
// the load; then the page-call runs, the file fetches, and the memory again.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { buildDir, repoRoot } from '../tests/e2e/harness/build.mjs';
import { connectPage } from '../tests/e2e/harness/inspector.mjs';
import { delay, endPids } from '../tests/e2e/harness/processes.mjs';
import { Session } from '../tests/e2e/harness/session.mjs';
import {
  APP_PAGE_PROBE, CALL_RUNS, CHEAP_COMMAND, LOAD_MILESTONES, assetRunScript, callRunScript,
} from './page_work.mjs';
import { treeCpuMs, treeMemoryKiB, treePids } from './process_tree.mjs';
import { formatTable, summarise } from './report.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 9);
if (!Number.isInteger(ROUNDS) || ROUNDS < 1) {
  console.error(`BENCH_ROUNDS must be a whole number of rounds, not ${process.env.BENCH_ROUNDS}`);
  process.exit(2);
}
const PROGRAMS = { baseline: 'web_view_baseline', shell: 'larkspin' };
const SETTLE_MS = 1000;
// Enough fetches that the timer's resolution does not matter.
const FETCHES = 1000;
const RUN_TIMEOUT_MS = 120000;

// The client's built files, the source of the shell's asset table and of
// the baseline's resources alike.
function clientFiles() {
  const dist = path.join(repoRoot, 'dist');
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return walk(full);
    return entry.isFile() ? [full] : [];
  });
  const files = walk(dist);
  return {
    paths: files.map((f) => `/${path.relative(dist, f)}`).sort(),
    bytes: files.reduce((sum, f) => sum + fs.statSync(f).size, 0),
  };
}

const mib = (kib) => kib / 1024;

async function pageCalls(page, pid, figures) {
  for (const run of CALL_RUNS) {
    const cpuBefore = treeCpuMs(pid);
    const { ms, answer } = await page.evaluate(callRunScript(run), { timeout: RUN_TIMEOUT_MS });
    const cpuMs = treeCpuMs(pid) - cpuBefore;
    if (typeof answer !== 'string') throw new Error(`${CHEAP_COMMAND} answered ${answer}`);
    const scale = run.unit === 'ms' ? 1 : 1000;
    figures[run.key] = (ms / run.calls) * scale;
    figures[`${run.key}_cpu`] = (cpuMs / run.calls) * scale;
    figures.answer = answer;
  }
}

async function fetchFiles(page, files, figures) {
  const passes = Math.ceil(FETCHES / files.paths.length);
  const { ms, bytes } = await page.evaluate(assetRunScript(files.paths, passes),
    { timeout: RUN_TIMEOUT_MS });
  if (bytes !== passes * files.bytes) {
    throw new Error(`the page got ${bytes} bytes of the client, not ${passes * files.bytes}`);
  }
  figures.assets = ms / passes;
}

// One launch of `exe`; with `warmUp` only until its page has loaded.
async function measure(session, exe, files, { warmUp = false } = {}) {
  const spawnedAt = Date.now();
  const child = await session.launch({ exe, name: `${exe}-bench` });
  let page;
  try {
    page = await connectPage(child.inspectorPort, APP_PAGE_PROBE, true, { timeout: 30000 });
    const marks = await page.waitUntil(LOAD_MILESTONES, { timeout: 30000 });
    if (warmUp) return null;
    const figures = {
      startup_load: marks.loadEnd - spawnedAt,
      startup_paint: marks.firstPaint - spawnedAt,
      cpu_load: treeCpuMs(child.pid),
    };
    await delay(SETTLE_MS);
    const atLoad = treeMemoryKiB(child.pid);
    figures.pss_load = mib(atLoad.pss);
    figures.uss_load = mib(atLoad.uss);

    await pageCalls(page, child.pid, figures);
    await fetchFiles(page, files, figures);
    await delay(SETTLE_MS);
    const afterCalls = treeMemoryKiB(child.pid);
    figures.pss_calls = mib(afterCalls.pss);
    figures.uss_calls = mib(afterCalls.uss);
    return figures;
  } catch (error) {
    error.message += `\n${exe}'s errors:\n${child.stderr}`;
    throw error;
  } finally {
    page?.close();
    // Its web and network processes go with it, and not into the next launch.
    const helpers = treePids(child.pid).filter((p) => p !== child.pid);
    await child.stop();
    await endPids(helpers);
  }
}

const files = clientFiles();
const loadBefore = os.loadavg();
const session = new Session('bench');
await session.open();
const runs = { baseline: [], shell: [] };
try {
  // Unrecorded: the first launch of either would pay for reading the
  // libraries from disk.
  for (const exe of Object.values(PROGRAMS)) await measure(session, exe, files, { warmUp: true });
  for (let round = 0; round < ROUNDS; round++) {
    const order = round % 2 ? ['shell', 'baseline'] : ['baseline', 'shell'];
    for (const name of order) runs[name].push(await measure(session, PROGRAMS[name], files));
    process.stderr.write(`round ${round + 1} of ${ROUNDS} done\n`);
  }
} finally {
  await session.close();
}
const loadAfter = os.loadavg();

const summary = summarise(runs);
const machine = { cpus: os.cpus().length, loadavg: { before: loadBefore, after: loadAfter } };
const outDir = path.join(buildDir(), 'bench');
fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'results.json'), JSON.stringify({
  rounds: ROUNDS, order: 'alternating, baseline first in round 1', command: CHEAP_COMMAND,
  machine, files, runs, summary,
}, null, 2));

const load = (l) => l.map((x) => x.toFixed(1)).join(' ');
console.log(formatTable(summary, [
  `rounds: ${ROUNDS}, order alternating; command ${CHEAP_COMMAND}; ` +
    `${files.paths.length} client files, ${files.bytes} bytes`,
  `load average ${load(loadBefore)} before, ${load(loadAfter)} after, on ${machine.cpus} CPUs`,
]));
console.log(`\nresults: ${path.join(outDir, 'results.json')}`);
