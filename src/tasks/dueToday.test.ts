import { describe, expect, it } from 'vitest';
import { localDateText } from '../platform/dates';
import type { Task } from '../store/types';
import { countDueToday } from './dueToday';

const ME = 'u1';
const task = (fields: Partial<Task>): Task => ({ id: 't', workspaceId: 'w', title: 'x', status: 'open', ...fields });

describe('countDueToday', () => {
  it.each<[string, Partial<Task>, string, number]>([
    ['due today, assigned to me', { dueDate: '2024-03-10', assigneeId: ME }, '2024-03-10', 1],
    ['overdue, assigned to me', { dueDate: '2023-12-31', assigneeId: ME }, '2024-03-10', 1],
    ['due tomorrow', { dueDate: '2024-03-11', assigneeId: ME }, '2024-03-10', 0],
    ['no due date', { dueDate: null, assigneeId: ME }, '2024-03-10', 0],
    ['done', { dueDate: '2024-03-10', assigneeId: ME, status: 'done' }, '2024-03-10', 0],
    ['unassigned, created by me', { dueDate: '2024-03-10', createdBy: ME }, '2024-03-10', 1],
    ['unassigned, created by someone else', { dueDate: '2024-03-10', createdBy: 'u2' }, '2024-03-10', 0],
    ['assigned to someone else, created by me', { dueDate: '2024-03-10', assigneeId: 'u2', createdBy: ME }, '2024-03-10', 0],
    // Text comparison across a month end and a year end.
    ['last of January on the first of February', { dueDate: '2024-01-31', assigneeId: ME }, '2024-02-01', 1],
    ['first of February on the last of January', { dueDate: '2024-02-01', assigneeId: ME }, '2024-01-31', 0],
    ['New Year on New Year\u2019s Eve', { dueDate: '2025-01-01', assigneeId: ME }, '2024-12-31', 0],
    ['30th of September on the 1st of October', { dueDate: '2024-09-30', assigneeId: ME }, '2024-10-01', 1],
  ])('%s', (_, fields, today, expected) => {
    expect(countDueToday([task(fields)], ME, today)).toBe(expected);
  });

  it('counts every qualifying task, and nothing when nobody is signed in', () => {
    const tasks = [
      task({ dueDate: '2024-03-01', assigneeId: ME }),
      task({ dueDate: '2024-03-10', createdBy: ME }),
      task({ dueDate: '2024-03-12', assigneeId: ME }),
    ];
    expect(countDueToday(tasks, ME, '2024-03-10')).toBe(2);
    expect(countDueToday(tasks, null, '2024-03-10')).toBe(0);
  });
});

describe('localDateText', () => {
  it.each([
    [new Date(2024, 0, 5), '2024-01-05'],
    [new Date(2024, 9, 31, 23, 59), '2024-10-31'],
    [new Date(2025, 11, 1, 0, 0), '2025-12-01'],
  ])('%s is %s, zero-padded, local', (date, text) => {
    expect(localDateText(date)).toBe(text);
  });
});
