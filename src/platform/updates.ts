// Asks the updater for a newer version and offers to install it.
import { confirmDialog } from '../app/dialog';
import { showToast } from '../store/toasts';
import { invoke, process, updater } from './bridge';

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// Without `interactive` only the question is shown: a check nobody asked
// for stays silent unless there is something to install.
export async function checkForUpdates({ interactive }: { interactive: boolean }): Promise<void> {
  const notice = (text: string, kind: 'notice' | 'error' = 'notice') => {
    if (interactive) showToast(text, kind);
  };
  try {
    const enabled = await invoke<boolean>('updater_enabled').catch(() => false);
    if (enabled !== true) {
      notice('Automatic updates aren’t set up for this build.');
      return;
    }
    const update = await updater.check();
    if (!update) {
      notice('You’re up to date.');
      return;
    }
    const install = await confirmDialog({
      title: 'Update available',
      message: `Version ${update.version} is available. Install it and restart now?`,
      cancel: 'Not now',
      confirm: 'Install and restart',
    });
    if (!install) return;
    await updater.downloadAndInstall(update);
    await process.restart();
  } catch (error) {
    notice(`Couldn’t check for updates: ${message(error)}`, 'error');
  }
}
