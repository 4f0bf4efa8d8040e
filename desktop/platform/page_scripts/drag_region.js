// An element marked data-platform-drag-region moves its window when the
// primary button goes down on it, so that a window without a title bar can be
// moved. Controls inside the region keep their clicks, and so does anything
// marked data-platform-drag-region="false".
(function () {
  'use strict';
  var ipc = window.__PLATFORM_IPC__;
  if (!ipc) return;
  var ATTR = 'data-platform-drag-region';
  var CONTROLS = 'input, textarea, select, button, label, a[href], [contenteditable], [' + ATTR + '="false"]';

  window.addEventListener('mousedown', function (e) {
    if (e.defaultPrevented || e.button !== 0) return;
    var el = e.target;
    if (!el || !el.closest) return;
    var region = el.closest('[' + ATTR + ']');
    if (!region || region.getAttribute(ATTR) === 'false') return;
    // A control between the press and the region keeps the press.
    var control = el.closest(CONTROLS);
    if (control && control !== region && control.closest('[' + ATTR + ']') === region) return;
    // The press would otherwise start a text selection that follows the pointer.
    e.preventDefault();
    ipc.invoke('plugin:window|start_dragging').catch(function () {});
  });
})();
