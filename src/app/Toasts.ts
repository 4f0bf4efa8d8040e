// Where toasts appear.
import { useStore } from '../store/app';

export function mountToasts(host: HTMLElement): () => void {
  const list = document.createElement('div');
  list.className = 'toasts';
  list.setAttribute('role', 'status');
  list.setAttribute('aria-live', 'polite');
  host.append(list);
  const render = () => {
    list.replaceChildren(
      ...useStore.get().toasts.map((t) => {
        const item = document.createElement('div');
        item.className = `toast chrome ${t.kind}`;
        item.textContent = t.text;
        return item;
      }),
    );
  };
  render();
  const stop = useStore.subscribe((s, before) => {
    if (s.toasts !== before.toasts) render();
  });
  return () => {
    stop();
    list.remove();
  };
}
