// Entry: pick the host, let it set up this window, then show the client.
import './app/base.css';
import { platform } from './platform';
import { navigate } from './platform/navigation';

async function start(): Promise<void> {
  const root = document.getElementById('root') ?? document.body;
  // In the quick-capture window this never returns: that window is its form alone.
  await platform.init();
  const [{ mountFrame }, { mountToasts }, { startSession }] = await Promise.all([
    import('./app/Frame'),
    import('./app/Toasts'),
    import('./app/workspace'),
  ]);
  mountFrame(root);
  mountToasts(document.body);
  platform.deepLinks.subscribe((path) => navigate(path));
  await startSession();
}

void start();
