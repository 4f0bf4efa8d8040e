// The page's print request opens the desktop's print dialog for this page.
(function () {
  'use strict';
  var ipc = window.__PLATFORM_IPC__;
  if (!ipc) return;
  window.print = function print() {
    ipc.invoke('plugin:webview|print').catch(function () {});
  };
})();
