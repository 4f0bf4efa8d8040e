// The quick-capture window's page: one line that becomes a task or a page in
// the chosen workspace. The window has no title bar, so the form is its drag
// region, and it goes away as soon as it has done its job or loses the focus.
import { isSignedOut } from '../api/client';
import { errorText } from '../api/errors';
import { currentWindow, emitTo, invoke } from '../platform/bridge';
import { addPage, addTask, chooseWorkspace } from '../tasks/quickAdd';
import './quickCapture.css';

export const SIGNED_OUT_MESSAGE = 'Sign in to the app first. ↵ opens it.';

type Kind = 'task' | 'page';
const PLACEHOLDERS: Record<Kind, string> = { task: 'Add a task…', page: 'New page title…' };

function hideWindow(): void {
  invoke('hide_quick_capture')
    .catch(() => currentWindow.hide())
    .catch(() => {});
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text = ''): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  if (text) el.textContent = text;
  return el;
}

export function mountQuickCapture(root: HTMLElement): () => void {
  document.body.classList.add('quick-capture');

  const form = element('form', 'qc chrome');
  form.noValidate = true;
  form.setAttribute('data-platform-drag-region', '');
  form.setAttribute('aria-label', 'Quick capture');
  const input = element('input', 'qc-input');
  input.type = 'text';
  input.autocomplete = 'off';
  input.setAttribute('aria-label', 'Task or page title');
  const kinds = element('div', 'qc-kinds');
  kinds.setAttribute('role', 'radiogroup');
  kinds.setAttribute('aria-label', 'Add as');
  const radios = (['task', 'page'] as Kind[]).map((kind) => {
    const radio = element('input', '');
    radio.type = 'radio';
    radio.name = 'qc-kind';
    radio.value = kind;
    radio.checked = kind === 'task';
    const label = element('label', 'qc-kind');
    label.append(radio, element('span', '', kind === 'task' ? 'Task' : 'Page'));
    kinds.append(label);
    return radio;
  });
  const message = element('p', 'qc-message');
  message.setAttribute('role', 'status');
  const hint = element('p', 'qc-hint', '↵ add · Esc close');
  const row = element('div', 'qc-row');
  row.append(input, kinds);
  form.append(row, message, hint);
  root.replaceChildren(form);

  const kind = (): Kind => (radios[1].checked ? 'page' : 'task');
  let signedOut = false;
  let busy = false;
  let hadFocus = document.hasFocus();
  // While the window is being dragged the window manager holds the keyboard,
  // which the page sees as a blur; that one is no click elsewhere.
  let pressed = false;

  const say = (text: string, isError = true) => {
    message.textContent = text;
    message.classList.toggle('qc-error', isError && text !== '');
  };
  const hide = () => {
    hadFocus = false;
    hideWindow();
  };
  const updatePlaceholder = () => {
    input.placeholder = PLACEHOLDERS[kind()];
  };
  updatePlaceholder();

  async function submit(): Promise<void> {
    const title = input.value.trim();
    if (!title || busy) return;
    busy = true;
    form.setAttribute('aria-busy', 'true');
    say('', false);
    try {
      const workspace = await chooseWorkspace();
      if (!workspace) throw new Error('There is no workspace to add to.');
      if (kind() === 'page') {
        const page = await addPage(workspace.id, title);
        const path = `/w/${encodeURIComponent(workspace.id)}/p/${encodeURIComponent(page.id)}`;
        await emitTo('main', 'open-path', path).catch(() => {});
      } else {
        await addTask(workspace.id, title);
      }
      input.value = '';
      hide();
    } catch (error) {
      signedOut = isSignedOut(error);
      say(signedOut ? SIGNED_OUT_MESSAGE : errorText(error));
    } finally {
      busy = false;
      form.removeAttribute('aria-busy');
    }
  }

  const onKey = (e: KeyboardEvent) => {
    if (e.isComposing) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      hide();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (signedOut) {
        signedOut = false;
        say('', false);
        hide();
        invoke('show_main_window').catch(() => {});
      } else {
        void submit();
      }
    }
  };
  const onFocus = () => {
    hadFocus = true;
    pressed = false;
    input.focus();
  };
  // Clicking away closes the window, as a desktop's pop-ups do; a blur before
  // the window ever had the focus is no such click.
  const onBlur = () => {
    if (hadFocus && !pressed) hide();
  };
  const onPress = (e: MouseEvent) => {
    if (e.button === 0) pressed = true;
  };
  const onRelease = () => {
    pressed = false;
  };
  const onKindChange = () => {
    updatePlaceholder();
    input.focus();
  };
  const onSubmit = (e: Event) => e.preventDefault();

  document.addEventListener('keydown', onKey);
  window.addEventListener('focus', onFocus);
  window.addEventListener('blur', onBlur);
  form.addEventListener('mousedown', onPress);
  window.addEventListener('mouseup', onRelease);
  kinds.addEventListener('change', onKindChange);
  form.addEventListener('submit', onSubmit);
  input.focus();

  return () => {
    document.removeEventListener('keydown', onKey);
    window.removeEventListener('focus', onFocus);
    window.removeEventListener('blur', onBlur);
    window.removeEventListener('mouseup', onRelease);
    document.body.classList.remove('quick-capture');
    root.replaceChildren();
  };
}
