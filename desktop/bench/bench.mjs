// Start-up time and memory of the shell against a bare web view in the same
// run, on the same private desktop session, reported as ratios.
//
// Start-up: from spawning the process to the end of the page's load event, as
// the page's own navigation timing dates it (so polling costs nothing).
// Memory: proportional set size of the process and every process under it
// (the web and network processes), one second after the load.
import fs from 'node:fs';
import path from 'node:path';

import { buildDir } from '../tests/e2e/harness/build.mjs';
import { connectPage } from '../tests/e2e/harness/inspector.mjs';
import { delay } from '../tests/e2e/harness/processes.mjs';
import { Session } from '../tests/e2e/harness/session.mjs';

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 7);
const SETTLE_MS = 1000;

function children() {
  const byParent = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return byParent;
}

function treePssKiB(pid) {
  const byParent = children();
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
    stack.push(...(byParent.get(p) ?? []));
  }
  return total;
}

async function measure(session, exe) {
  const spawnedAt = Date.now();
  const child = await session.launch({ exe, name: `${exe}-bench` });
  try {
    const page = await connectPage(child.inspectorPort, 'document.readyState', 'complete', { timeout: 30000 });
    const loadEnd = await page.evaluate(
      "performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd");
    page.close();
    await delay(SETTLE_MS);
    return { startupMs: loadEnd - spawnedAt, pssKiB: treePssKiB(child.pid) };
  } finally {
    await child.stop();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const session = new Session('bench');
await session.open();
const runs = { baseline: [], shell: [] };
try {
  for (let round = 0; round < ROUNDS; round++) {
    // Alternate, so that drift on the machine falls on both alike.
    runs.baseline.push(await measure(session, 'web_view_baseline'));
    runs.shell.push(await measure(session, 'larkspin'));
  }
} finally {
  await session.close();
}

const summary = {};
for (const [name, list] of Object.entries(runs)) {
  summary[name] = {
    startupMs: median(list.map((r) => r.startupMs)),
    pssMiB: median(list.map((r) => r.pssKiB)) / 1024,
  };
}
summary.ratio = {
  startup: summary.shell.startupMs / summary.baseline.startupMs,
  memory: summary.shell.pssMiB / summary.baseline.pssMiB,
};

const outDir = path.join(buildDir(), 'bench');
fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'results.json'), JSON.stringify({ rounds: ROUNDS, runs, summary }, null, 2));

const f = (x, d = 1) => x.toFixed(d);
console.log(`rounds: ${ROUNDS} (medians)`);
console.log(`                 start-up to load   memory (PSS, process tree)`);
console.log(`bare web view    ${f(summary.baseline.startupMs, 0).padStart(8)} ms       ${f(summary.baseline.pssMiB).padStart(8)} MiB`);
console.log(`shell            ${f(summary.shell.startupMs, 0).padStart(8)} ms       ${f(summary.shell.pssMiB).padStart(8)} MiB`);
console.log(`shell / bare     ${f(summary.ratio.startup, 2).padStart(8)}          ${f(summary.ratio.memory, 2).padStart(8)}`);
