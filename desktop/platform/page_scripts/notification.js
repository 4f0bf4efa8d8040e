// The page's Notification object, answered by the notification plug-in: the
// desktop's notification service, not the web view's own.
(function () {
  'use strict';
  var ipc = window.__PLATFORM_IPC__;
  if (!ipc) return;
  var permission = 'default';

  function settle(answer) {
    permission = answer === true || answer === 'granted' ? 'granted'
      : answer === 'denied' ? 'denied' : 'default';
    return permission;
  }

  ipc.invoke('plugin:notification|is_permission_granted').then(function (granted) {
    if (granted) permission = 'granted';
  }, function () {});

  var EVENTS = ['show', 'error', 'click', 'close'];

  class PlatformNotification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0)
        throw new TypeError("Failed to construct 'Notification': 1 argument required.");
      options = options || {};
      this.title = String(title);
      this.body = options.body === undefined ? '' : String(options.body);
      this.tag = options.tag === undefined ? '' : String(options.tag);
      this.icon = options.icon === undefined ? '' : String(options.icon);
      this.data = options.data === undefined ? null : options.data;
      var self = this;
      ipc.invoke('plugin:notification|notify', { title: this.title, body: this.body }).then(
        function () { self.dispatchEvent(new Event('show')); },
        function () { self.dispatchEvent(new Event('error')); });
    }

    close() {
      this.dispatchEvent(new Event('close'));
    }

    static get permission() {
      return permission;
    }

    static requestPermission(callback) {
      return ipc.invoke('plugin:notification|request_permission').then(settle, function () {
        return permission;
      }).then(function (answer) {
        if (typeof callback === 'function') callback(answer);
        return answer;
      });
    }
  }

  // The on… handler properties, as the standard object has them.
  EVENTS.forEach(function (type) {
    var key = 'on' + type;
    var handlers = new WeakMap();
    Object.defineProperty(PlatformNotification.prototype, key, {
      get: function () { return handlers.get(this) || null; },
      set: function (fn) {
        var old = handlers.get(this);
        if (old) this.removeEventListener(type, old);
        if (typeof fn === 'function') {
          handlers.set(this, fn);
          this.addEventListener(type, fn);
        } else {
          handlers.delete(this);
        }
      },
      configurable: true,
    });
  });

  Object.defineProperty(window, 'Notification', {
    value: PlatformNotification, writable: true, configurable: true,
  });
})();
