#include "gtk/ipc.hpp"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/json.hpp"
#include "platform/navigation.hpp"

namespace platform::gtk {

namespace {

// The web-process extension (webext/page_calls.cpp) speaks the same names.
constexpr const char* kCallMessage = "platform-ipc";
constexpr const char* kDocumentMessage = "platform-document";
constexpr const char* kEventMessage = "platform-event";
constexpr const char* kCallType = "(svbst)";
constexpr const char* kViewKey = "platform-ipc-view";

// Replies and releases of WebKit objects belong on the main thread; a command
// may answer from any thread. Only an answer from another thread is boxed:
// one given on the main thread, as the synchronous commands give theirs,
// costs no allocation here.
template <class Fn>
void on_main_thread(Fn fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Fn*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Fn(std::move(fn)), [](gpointer data) { delete static_cast<Fn*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

// GVariant takes UTF-8 only; anything else in a text (a command's answer may
// hold any bytes) becomes U+FFFD. The text is checked once and handed over
// as it is, without a copy.
GVariant* text_variant(std::string text) {
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    text = valid;
  }
  auto* owned = new std::string(std::move(text));
  return g_variant_new_from_data(
      G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, TRUE,
      [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
}

// A string variant's text read in place, without GLib's check of its UTF-8:
// what reads it checks that itself. None unless the text ends at a NUL.
std::optional<std::string_view> raw_text(GVariant* string) {
  const gsize size = g_variant_get_size(string);
  const auto* data = static_cast<const char*>(g_variant_get_data(string));
  if (!data || size == 0 || data[size - 1] != '\0') return std::nullopt;
  return std::string_view(data, size - 1);
}

// The answer travels as JSON text, an error as a JSON string: error texts
// quote what the page sent (a command name with NUL or a lone surrogate), and
// the page gets them back exactly.
void send_reply(WebKitUserMessage* message, bool ok, std::string body) {
  std::string text;
  if (ok) {
    text = std::move(body);
  } else {
    json::write_string(text, body);
  }
  webkit_user_message_send_reply(
      message, webkit_user_message_new(
                   kCallMessage, g_variant_new("(b@s)", ok, text_variant(std::move(text)))));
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
    on_main_thread([message, ok, body = std::move(body)]() mutable {
      send_reply(message, ok, std::move(body));
      g_object_unref(message);
    });
  }

 private:
  std::atomic<WebKitUserMessage*> message_;
};

// Main thread only, like the view it belongs to.
struct ViewBinding {
  std::weak_ptr<Core> core;
  std::string label;
  CommittedPage page;
};

ViewBinding* binding_of(WebKitWebView* view) {
  return static_cast<ViewBinding*>(g_object_get_data(G_OBJECT(view), kViewKey));
}

// What the UI process knows without asking the web process: which address
// the view committed to. The document that speaks first after it is the
// page's; a later word from the same process does not replace it.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* binding = static_cast<ViewBinding*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  binding->page = {uri && is_app_address(uri), std::nullopt};
}

void take_document(ViewBinding& binding, GVariant* params) {
  // A word before the first commit is harmless: no page is an application
  // page until one commits, and the commit starts the wait afresh.
  if (binding.page.document || !params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(t)")))
    return;
  guint64 document = 0;
  g_variant_get(params, "(t)", &document);
  binding.page.document = document;
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* binding = static_cast<ViewBinding*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, kDocumentMessage) == 0) {
    take_document(*binding, webkit_user_message_get_parameters(message));
    return TRUE;
  }
  if (g_strcmp0(name, kCallMessage) != 0) return FALSE;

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
  PageOrigin origin = classify_call(*call, binding->page);
  Invoke invoke(core->app(), std::move(call->command), std::move(call->args), binding->label,
                binding->label, std::move(origin),
                [pending](bool ok, std::string body) { pending->answer(ok, std::move(body)); });
  core->handle_page_call(std::move(invoke));
  return TRUE;
}

void on_initialize_web_extensions(WebKitWebContext* context, gpointer dir) {
  webkit_web_context_set_web_extensions_directory(context, static_cast<const char*>(dir));
}

}  // namespace

PageOrigin classify_call(const PageCall& call, const CommittedPage& page) {
  if (call.main_frame && is_app_address(call.frame_uri) && page.app_page &&
      page.document == call.document)
    return PageOrigin::local(call.document);
  return PageOrigin::remote(call.frame_uri);
}

Result<PageCall> decode_page_call(GVariant* params) {
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kCallType)))
    return error("malformed page call");
  const char* name = nullptr;
  g_autoptr(GVariant) args = nullptr;
  gboolean main_frame = FALSE;
  const char* uri = nullptr;
  guint64 document = 0;
  g_variant_get(params, "(&svb&st)", &name, &args, &main_frame, &uri, &document);

  auto command = json::parse_exact_string(name);
  if (!command) return error("malformed page call");
  PageCall call{std::move(*command), nullptr, static_cast<bool>(main_frame), uri, document};
  if (g_variant_is_of_type(args, G_VARIANT_TYPE_STRING)) {
    // The JSON reader checks the UTF-8 of the whole text as it reads it.
    auto text = raw_text(args);
    if (!text) return error("malformed page call");
    auto value = json::parse(*text);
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
  auto* binding = new ViewBinding{core.weak_from_this(), label, {}};
  // The view owns its record; its signal handlers go before it does.
  g_object_set_data_full(G_OBJECT(view), kViewKey, binding,
                         [](gpointer data) { delete static_cast<ViewBinding*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), binding);
}

std::string ipc_event_message(const EventDelivery& delivery) {
  std::string message = "{\"event\":";
  json::write_string(message, delivery.event);
  message += ",\"id\":" + std::to_string(delivery.listener_id) + ",\"payload\":";
  message += delivery.payload_json.empty() ? "null" : delivery.payload_json;
  message += "}";
  return message;
}

Status ipc_deliver_event(WebKitWebView* view, const EventDelivery& delivery) {
  if (!view) return error("no web view to deliver the event " + delivery.event + " to");
  // The listeners of a page go when it does, but an event may still be on
  // its way: it goes only to the document that listened, which the web
  // process checks again as it hands the event over.
  const ViewBinding* binding = binding_of(view);
  if (!binding || !binding->page.app_page || binding->page.document != delivery.document)
    return {};
  webkit_web_view_send_message_to_page(
      view,
      webkit_user_message_new(kEventMessage,
                              g_variant_new("(tu@s)", static_cast<guint64>(delivery.document),
                                            delivery.handler,
                                            text_variant(ipc_event_message(delivery)))),
      nullptr, nullptr, nullptr);
  return {};
}

}  // namespace platform::gtk
