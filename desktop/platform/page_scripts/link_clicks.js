// Links that leave the application go to the desktop's handler, never into
// the window: a click the page has not handled, with the primary button and
// neither Meta nor Alt, on a link with an address that opens elsewhere (target
// "_blank", or Ctrl or Shift held) and has one of the schemes the opener takes.
(function () {
  'use strict';
  var ipc = window.__PLATFORM_IPC__;
  if (!ipc) return;
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];

  // Bubble phase on the window, so the page's own handlers run first and a
  // click they handled is left alone.
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var el = e.target;
    var link = el && el.closest ? el.closest('a, area') : null;
    var href = link && link.getAttribute('href') !== null ? link.href : '';
    if (typeof href !== 'string' || href === '') return;
    if (!(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try {
      url = new URL(href);
    } catch (_) {
      return;
    }
    if (schemes.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    ipc.invoke('plugin:opener|open_url', { url: href }).catch(function () {});
  });
})();
