// The number beside the tray icon: the user's open tasks due today or before.
import type { Task } from '../store/types';

// `today` is the local date as "YYYY-MM-DD"; due dates compare with it as text.
export function countDueToday(tasks: readonly Task[], userId: string | null | undefined, today: string): number {
  if (!userId) return 0;
  let count = 0;
  for (const task of tasks) {
    if (task.status !== 'open' || !task.dueDate || task.dueDate > today) continue;
    const mine = task.assigneeId ? task.assigneeId === userId : task.createdBy === userId;
    if (mine) count++;
  }
  return count;
}
