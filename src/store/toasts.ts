// Toasts: the client's one surface for notices and errors. At most four are
// on screen; each goes after 3.5 s.
import { errorText } from '../api/errors';
import { useStore, type Toast } from './app';

const MAX_TOASTS = 4;
const TOAST_MS = 3500;
let nextId = 1;

export function showToast(text: string, kind: Toast['kind'] = 'notice'): number {
  const toast: Toast = { id: nextId++, text, kind };
  useStore.set((s) => ({ toasts: [...s.toasts, toast].slice(-MAX_TOASTS) }));
  setTimeout(() => dismissToast(toast.id), TOAST_MS);
  return toast.id;
}

export function showErrorToast(error: unknown, prefix = ''): number {
  return showToast(prefix + errorText(error), 'error');
}

export function dismissToast(id: number): void {
  useStore.set((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
}
