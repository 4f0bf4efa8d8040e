// Calendar dates travel as "YYYY-MM-DD" text, which orders like the dates.
const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export function localDateText(date: Date = new Date()): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}
