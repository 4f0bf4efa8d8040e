// Sanitizer builds (scripts/sanitize): the shell under test gets the
// sanitizer runtime preloaded, so that its web process, which inherits the
// environment, has it before the page bridge's instrumented extension loads.
// Every process writes its reports into the session's log folder instead of
// its error output, where a web process's would be lost; a report there
// fails the test file.
import fs from 'node:fs';
import path from 'node:path';

const OPTIONS = ['ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS', 'TSAN_OPTIONS'];
const PREFIX = 'sanitizer';

// What the shell's environment gains; nothing outside a sanitizer build.
export function sanitizerEnv(logDir) {
  const preload = process.env.LARKSPIN_E2E_PRELOAD;
  if (!preload) return {};
  const env = { LD_PRELOAD: preload };
  const logPath = `log_path=${path.join(logDir, PREFIX)}`;
  for (const name of OPTIONS) env[name] = process.env[name] ? `${process.env[name]}:${logPath}` : logPath;
  return env;
}

// Throws with the reports the session's processes wrote, if any.
export function checkSanitizerReports(logDir) {
  if (!logDir || !fs.existsSync(logDir)) return;
  const reports = fs.readdirSync(logDir).filter((name) => name.startsWith(`${PREFIX}.`));
  if (reports.length === 0) return;
  const text = reports.map((name) => `--- ${name}\n${fs.readFileSync(path.join(logDir, name), 'utf8')}`);
  throw new Error(`sanitizer reports in ${logDir}:\n${text.join('\n').slice(0, 20000)}`);
}
