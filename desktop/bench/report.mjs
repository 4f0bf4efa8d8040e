// The benchmark's figures: what each one is, its spread over the rounds, and
// the shell's cost against the baseline's as the median of per-round ratios
// (each round runs both on the same machine within seconds, so the ratio of
// one round is steadier than the ratio of two medians).
import { CALL_RUNS } from './page_work.mjs';

export const FIGURES = [
  { key: 'startup_load', label: 'start-up to load end', unit: 'ms', digits: 0 },
  { key: 'startup_paint', label: 'start-up to first contentful paint', unit: 'ms', digits: 0 },
  { key: 'cpu_load', label: 'CPU time at load, process tree', unit: 'ms', digits: 0 },
  { key: 'pss_load', label: 'PSS after load', unit: 'MiB', digits: 1 },
  { key: 'uss_load', label: 'USS after load', unit: 'MiB', digits: 1 },
  ...CALL_RUNS.flatMap((run) => {
    const unit = run.unit ?? 'µs';
    const digits = unit === 'ms' ? 1 : 0;
    return [
      { key: run.key, label: run.label, unit: `${unit}/call`, digits },
      { key: `${run.key}_cpu`, label: '  CPU time of those calls, process tree', unit: `${unit}/call`, digits },
    ];
  }),
  { key: 'assets', label: 'every client file fetched once', unit: 'ms', digits: 2 },
  { key: 'pss_calls', label: 'PSS after the page calls', unit: 'MiB', digits: 1 },
  { key: 'uss_calls', label: 'USS after the page calls', unit: 'MiB', digits: 1 },
];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const spread = (xs) => ({ min: Math.min(...xs), median: median(xs), max: Math.max(...xs) });

// runs: { baseline: [figures per round], shell: [...] }, rounds in step.
export function summarise(runs) {
  const summary = {};
  for (const { key } of FIGURES) {
    const bare = runs.baseline.map((r) => r[key]);
    const shell = runs.shell.map((r) => r[key]);
    summary[key] = {
      baseline: spread(bare),
      shell: spread(shell),
      ratio: spread(shell.map((s, i) => s / bare[i])),
    };
  }
  return summary;
}

export function formatTable(summary, heading) {
  const num = (x, d) => (Number.isFinite(x) ? x.toFixed(d) : '-');
  const triple = (s, d) => [s.min, s.median, s.max].map((x) => num(x, d).padStart(8)).join('');
  const columns = ['min', 'median', 'max'].map((c) => c.padStart(8)).join('');
  const lines = [
    ...heading,
    `${''.padEnd(48)}${'bare web view'.padStart(24)}  ${'shell'.padStart(24)}   shell / bare`,
    `${''.padEnd(48)}${columns}  ${columns}   median (min–max)`,
  ];
  for (const { key, label, unit, digits } of FIGURES) {
    const s = summary[key];
    const ratio = `${num(s.ratio.median, 2)} (${num(s.ratio.min, 2)}–${num(s.ratio.max, 2)})`;
    lines.push(`${`${label}, ${unit}`.padEnd(48)}${triple(s.baseline, digits)}` +
      `  ${triple(s.shell, digits)}   ${ratio}`);
  }
  return lines.join('\n');
}
