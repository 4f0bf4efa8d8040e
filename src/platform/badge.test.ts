import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialState, useStore } from '../store/app';
import type { Task } from '../store/types';
import { BADGE_RESEND_MS, startBadgeSync } from './badge';

const user = { id: 'u1', name: 'Ada', email: 'ada@example.test' };
const due = (id: string, dueDate = '2024-03-10'): Task => ({ id, workspaceId: 'w', title: id, status: 'open', dueDate, assigneeId: 'u1' });

let stop = () => {};
beforeEach(() => {
  vi.useFakeTimers();
  useStore.set({ ...initialState, user, tasks: [due('a')] });
});
afterEach(() => {
  stop();
  vi.useRealTimers();
});

function start(send = vi.fn(async (_n: number) => null), now = () => new Date(2024, 2, 10, 9)) {
  stop = startBadgeSync({ send, now });
  return send;
}

describe('startBadgeSync', () => {
  it('sends the count at start, again only when the number changes', () => {
    const send = start();
    expect(send.mock.calls).toEqual([[1]]);
    useStore.set({ tasks: [due('a'), due('b')] });
    useStore.set({ sidebarOpen: false });
    useStore.set({ tasks: [due('a'), due('b'), due('c', '2024-04-01')] });
    useStore.set({ user: null });
    expect(send.mock.calls).toEqual([[1], [2], [0]]);
  });

  it('sends every ten minutes whether or not the number changed, with the day as it is then', () => {
    let today = new Date(2024, 2, 9, 23, 55);
    const send = start(undefined, () => today);
    expect(send.mock.calls).toEqual([[0]]);
    today = new Date(2024, 2, 10, 0, 5);
    vi.advanceTimersByTime(BADGE_RESEND_MS);
    vi.advanceTimersByTime(BADGE_RESEND_MS);
    expect(send.mock.calls).toEqual([[0], [1], [1]]);
  });

  it('lets failures go and keeps going', async () => {
    const send = start(vi.fn(async () => Promise.reject('Command set_today_count not found')));
    useStore.set({ tasks: [] });
    vi.advanceTimersByTime(BADGE_RESEND_MS);
    await Promise.resolve();
    expect(send.mock.calls).toEqual([[1], [0], [0]]);
  });
});
