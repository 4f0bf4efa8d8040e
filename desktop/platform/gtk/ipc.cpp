#include "gtk/ipc.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/json.hpp"
#include "platform/protocols.hpp"

namespace platform::gtk {

namespace {

// The web-process extension (webext/page_calls.cpp) speaks the same names.
constexpr const char* kMessageName = "platform-ipc";
constexpr const char* kCallType = "(svbs)";
constexpr const char* kReplyType = "(bs)";

// Replies and releases of WebKit objects belong on the main thread; a command
// may answer from any thread.
void on_main_thread(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void send_reply(WebKitUserMessage* message, bool ok, const std::string& body) {
  // Error texts may quote what a page sent, cut anywhere; GVariant takes UTF-8 only.
  g_autofree char* text = g_utf8_make_valid(body.data(), static_cast<gssize>(body.size()));
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kMessageName, g_variant_new(kReplyType, ok, text)));
}

// Holds the page's message until the call is answered. The answer may come
// from any thread; if the reply function is dropped unanswered, the page
// still hears back.
class PendingReply {
 public:
  explicit PendingReply(WebKitUserMessage* message)
      : message_(static_cast<WebKitUserMessage*>(g_object_ref(message))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { answer(false, "the call was dropped"); }

  void answer(bool ok, std::string body) {
    WebKitUserMessage* message = message_.exchange(nullptr);
    if (!message) return;
    on_main_thread([message, ok, body = std::move(body)] {
      send_reply(message, ok, body);
      g_object_unref(message);
    });
  }

 private:
  std::atomic<WebKitUserMessage*> message_;
};

struct ViewBinding {
  std::weak_ptr<Core> core;
  std::string label;
};

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kMessageName) != 0) return FALSE;
  const auto* binding = static_cast<const ViewBinding*>(data);

  auto call = decode_page_call(webkit_user_message_get_parameters(message));
  if (!call) {
    send_reply(message, false, call.error());
    return TRUE;
  }
  std::shared_ptr<Core> core = binding->core.lock();
  if (!core) {
    send_reply(message, false, "the application is shutting down");
    return TRUE;
  }

  auto pending = std::make_shared<PendingReply>(message);
  Invoke invoke(core->app(), std::move(call->command), std::move(call->args), binding->label,
                binding->label, std::move(call->origin),
                [pending](bool ok, std::string body) { pending->answer(ok, std::move(body)); });
  core->handle_page_call(std::move(invoke));
  return TRUE;
}

void on_initialize_web_extensions(WebKitWebContext* context, gpointer dir) {
  webkit_web_context_set_web_extensions_directory(context, static_cast<const char*>(dir));
}

// window.__PLATFORM_IPC__, built in the page before any of its scripts. The
// post function that the extension defines in every frame is taken into this
// closure and removed from the page's reach. Event handlers stay in the page,
// keyed by a callback id that the shell hands back with each event.
constexpr std::string_view kBridgeHead = R"JS((function () {
  'use strict';
  var post = window.__platform_ipc_post;
  delete window.__platform_ipc_post;
  if (typeof post !== 'function' || window.__PLATFORM_IPC__) return;
  var parse = JSON.parse, stringify = JSON.stringify;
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
        post(String(cmd), payload, function (text) {
          try { resolve(parse(text)); } catch (e) { reject(String(e && e.message || e)); }
        }, function (text) { reject(String(text)); });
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

PageOrigin classify_frame(bool is_main_frame, std::string_view frame_uri) {
  if (is_main_frame) {
    std::string_view scheme = kAppScheme;
    bool scheme_matches = frame_uri.size() > scheme.size() &&
                          g_ascii_strncasecmp(frame_uri.data(), scheme.data(), scheme.size()) == 0;
    if (scheme_matches) {
      std::string_view rest = frame_uri.substr(scheme.size());
      std::string prefix = "://" + std::string(kAppHost);
      if (rest.starts_with(prefix)) {
        std::string_view after = rest.substr(prefix.size());
        if (after.empty() || after[0] == '/' || after[0] == '?' || after[0] == '#')
          return PageOrigin::local();
      }
    }
  }
  return PageOrigin::remote(std::string(frame_uri));
}

Result<PageCall> decode_page_call(GVariant* params) {
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kCallType)))
    return error("malformed page call");
  const char* command = nullptr;
  g_autoptr(GVariant) args = nullptr;
  gboolean is_main_frame = FALSE;
  const char* uri = nullptr;
  g_variant_get(params, "(&svb&s)", &command, &args, &is_main_frame, &uri);

  PageCall call{command, nullptr, classify_frame(is_main_frame, uri)};
  if (g_variant_is_of_type(args, G_VARIANT_TYPE_STRING)) {
    auto value = json::parse(g_variant_get_string(args, nullptr));
    if (!value) return error("invalid arguments for command " + call.command + ": " + value.error());
    call.args = std::move(*value);
  } else if (g_variant_is_of_type(args, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(
        g_variant_get_fixed_array(args, &size, sizeof(std::uint8_t)));
    call.args = Invoke::Bytes(data, data + size);
  } else {
    return error("malformed page call");
  }
  return call;
}

void ipc_setup_context(WebKitWebContext* context, const std::filesystem::path& extension_dir) {
  g_signal_connect_data(context, "initialize-web-extensions",
                        G_CALLBACK(on_initialize_web_extensions),
                        g_strdup(extension_dir.c_str()),
                        [](gpointer dir, GClosure*) { g_free(dir); }, GConnectFlags{});
}

void ipc_attach_view(WebKitWebView* view, Core& core, const std::string& label) {
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message),
      new ViewBinding{core.weak_from_this(), label},
      [](gpointer data, GClosure*) { delete static_cast<ViewBinding*>(data); },
      GConnectFlags{});
}

std::string ipc_bridge_script(std::string_view label) {
  std::string script(kBridgeHead);
  json::write_string(script, label);
  script += kBridgeTail;
  return script;
}

std::string ipc_event_script(const EventDelivery& delivery) {
  std::string script = "(function (b) { if (b && typeof b.__deliver === 'function') b.__deliver(";
  script += std::to_string(delivery.handler);
  script += ", {event: ";
  json::write_string(script, delivery.event);
  script += ", id: " + std::to_string(delivery.listener_id) + ", payload: ";
  script += delivery.payload_json.empty() ? "null" : delivery.payload_json;
  script += "}); })(window.__PLATFORM_IPC__);";
  return script;
}

Status ipc_deliver_event(WebKitWebView* view, const EventDelivery& delivery) {
  if (!view) return error("no web view to deliver the event " + delivery.event + " to");
  // The listeners of a page go when it does, but an event may still be on its
  // way while the view loads something else: only an application page gets it.
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || classify_frame(true, uri).kind != OriginKind::Local) return {};
  std::string script = ipc_event_script(delivery);
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

}  // namespace platform::gtk
