// The application's confirm and prompt dialogs, drawn in the page.

export type DialogOptions = {
  title?: string;
  message: string;
  confirm: string;
  cancel: string;
  // A text field with this value when given (a prompt).
  value?: string;
  label?: string;
};

// Resolves with the text entered (a prompt), true (a confirmation), or null
// when the dialog was dismissed.
function openDialog(options: DialogOptions): Promise<string | true | null> {
  return new Promise((resolve) => {
    const dialog = document.createElement('dialog');
    dialog.className = 'dialog';
    const form = document.createElement('form');
    form.method = 'dialog';
    if (options.title) {
      const title = document.createElement('h2');
      title.textContent = options.title;
      form.append(title);
    }
    const message = document.createElement('p');
    message.textContent = options.message;
    form.append(message);
    let field: HTMLInputElement | null = null;
    if (options.value !== undefined) {
      field = document.createElement('input');
      field.type = 'text';
      field.value = options.value;
      field.setAttribute('aria-label', options.label ?? options.message);
      form.append(field);
    }
    const buttons = document.createElement('div');
    buttons.className = 'dialog-buttons';
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.textContent = options.cancel;
    const confirm = document.createElement('button');
    confirm.type = 'submit';
    confirm.className = 'primary';
    confirm.textContent = options.confirm;
    buttons.append(cancel, confirm);
    form.append(buttons);
    dialog.append(form);

    let settled = false;
    const finish = (answer: string | true | null) => {
      if (settled) return;
      settled = true;
      dialog.remove();
      resolve(answer);
    };
    cancel.addEventListener('click', () => finish(null));
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      finish(field ? field.value : true);
    });
    dialog.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        finish(null);
      }
    });
    // The page's own Escape handling of a modal dialog arrives as "cancel".
    dialog.addEventListener('cancel', (e) => {
      e.preventDefault();
      finish(null);
    });
    document.body.append(dialog);
    if (typeof dialog.showModal === 'function') dialog.showModal();
    else dialog.setAttribute('open', '');
    (field ?? confirm).focus();
  });
}

export async function confirmDialog(options: DialogOptions): Promise<boolean> {
  return (await openDialog(options)) === true;
}

export async function promptDialog(options: DialogOptions & { value: string }): Promise<string | null> {
  const answer = await openDialog(options);
  return typeof answer === 'string' ? answer : null;
}
