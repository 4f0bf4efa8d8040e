// Keeps the shell's today count (tray title, launcher badge) in step with
// the tasks the client holds. The shell only mirrors it, so failures are let go.
import { useStore } from '../store/app';
import { countDueToday } from '../tasks/dueToday';
import { invoke } from './bridge';
import { localDateText } from './dates';

export const BADGE_RESEND_MS = 600_000;

type Options = { send?: (count: number) => Promise<unknown>; now?: () => Date };

export function startBadgeSync({
  send = (count) => invoke('set_today_count', { count }),
  now = () => new Date(),
}: Options = {}): () => void {
  const count = () => {
    const { tasks, user } = useStore.get();
    return countDueToday(tasks, user?.id, localDateText(now()));
  };
  const push = (n: number) => {
    last = n;
    send(n).catch(() => {});
  };
  let last = -1;
  push(count());
  const unsubscribe = useStore.subscribe(() => {
    const n = count();
    if (n !== last) push(n);
  });
  // Also when nothing changed: the day may have, and the shell may have restarted its tray.
  const timer = setInterval(() => push(count()), BADGE_RESEND_MS);
  return () => {
    unsubscribe();
    clearInterval(timer);
  };
}
