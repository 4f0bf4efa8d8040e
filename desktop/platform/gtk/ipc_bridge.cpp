// The page's side of calls and events: the script every application page
// gets before its own.

#include "gtk/ipc.hpp"
#include "platform/json.hpp"

namespace platform::gtk {

namespace {

// window.__PLATFORM_IPC__, built in the page before any of its scripts. The
// post function that the extension defines in every document is taken into
// this closure and removed from the page's reach; it settles a call with the
// answer's value or the error text. Event handlers stay in the page, keyed by
// a callback id that the shell hands back with each event through __deliver.
constexpr std::string_view kBridgeHead = R"JS((function () {
  'use strict';
  var post = window.__platform_ipc_post;
  delete window.__platform_ipc_post;
  if (typeof post !== 'function' || window.__PLATFORM_IPC__) return;
  var stringify = JSON.stringify;
  var handlers = new Map();
  var nextHandler = 1;

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      try {
        var payload;
        if (args instanceof ArrayBuffer) payload = args;
        else if (ArrayBuffer.isView(args))
          payload = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        else payload = stringify(args === undefined ? {} : args);
        if (payload === undefined) throw new TypeError('the arguments cannot be sent as JSON');
        post(String(cmd), payload, resolve, reject);
      } catch (e) {
        reject(String(e && e.message || e));
      }
    });
  }

  function listen(event, handler, options) {
    if (typeof handler !== 'function')
      return Promise.reject('the event handler must be a function');
    var id = nextHandler++;
    handlers.set(id, handler);
    var args = { event: event, handler: id };
    if (options && options.target !== undefined) args.target = options.target;
    return invoke('plugin:event|listen', args).then(function (eventId) {
      return function unlisten() {
        handlers.delete(id);
        return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
      };
    }, function (error) {
      handlers.delete(id);
      throw error;
    });
  }

  var api = {
    invoke: invoke,
    listen: listen,
    emit: function (event, payload) {
      return invoke('plugin:event|emit', { event: event, payload: payload });
    },
    emitTo: function (target, event, payload) {
      return invoke('plugin:event|emit_to', { target: target, event: event, payload: payload });
    },
    windowLabel: )JS";

constexpr std::string_view kBridgeTail = R"JS(
  };
  Object.defineProperty(api, '__deliver', {
    value: function (handlerId, message) {
      var handler = handlers.get(handlerId);
      if (handler) handler(message);
    }
  });
  Object.defineProperty(window, '__PLATFORM_IPC__', { value: Object.freeze(api) });
})();
)JS";

}  // namespace

std::string ipc_bridge_script(std::string_view label) {
  std::string script(kBridgeHead);
  json::write_string(script, label);
  script += kBridgeTail;
  return script;
}

}  // namespace platform::gtk
