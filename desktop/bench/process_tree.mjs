// What a program costs the machine: the program and every process under it
// (WebKit's web and network processes), read from /proc.
import fs from 'node:fs';

// Linux reports CPU time in clock ticks of 1/100 s on every architecture
// the shell runs on (USER_HZ).
const TICK_MS = 10;

function parentsOf() {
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

export function treePids(pid) {
  const byParent = parentsOf();
  const pids = [];
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    pids.push(p);
    stack.push(...(byParent.get(p) ?? []));
  }
  return pids;
}

// User and system time of the tree so far, in ms.
export function treeCpuMs(pid) {
  let ticks = 0;
  for (const p of treePids(pid)) {
    try {
      const fields = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks * TICK_MS;
}

// Proportional and unique set sizes of the tree, in KiB. USS counts the pages
// no other process maps; PSS shares the others out, and so swings with what
// else runs on the machine.
export function treeMemoryKiB(pid) {
  let pss = 0;
  let uss = 0;
  for (const p of treePids(pid)) {
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
      pss += field('Pss');
      uss += field('Private_Clean') + field('Private_Dirty');
    } catch {
      // gone meanwhile
    }
  }
  return { pss, uss };
}
