// Runs inside WebKit's web process. Every document gets one function through
// which its script sends a call to the application. A frame outlives the
// documents it shows, and script of a replaced document can still hold its
// function (in a timer, a pending answer's callback), so a call belongs to
// the document that made it: the function is bound to the document it was
// made for, a call from a document that is no longer its frame's current one
// is dropped, and answers and events for a document that is gone are never
// handed to the one that replaced it.
//
// Messages to the application:
//   "platform-ipc" (command s, args v, is_main_frame b, frame_uri s, document t):
//     command is the name as JSON text, so that it arrives exactly as the page
//     wrote it; args a JSON text (s) or bytes (ay). Reply (ok b, body s), body a
//     JSON text: the value, or the error as a JSON string.
//   "platform-document" (document t): a new document in the main frame.
// From the application:
//   "platform-event" (document t, handler u, message s): an event for the
//     listener `handler` that the main frame's document `document` registered.

#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kCallMessage = "platform-ipc";
constexpr const char* kDocumentMessage = "platform-document";
constexpr const char* kEventMessage = "platform-event";
constexpr const char* kPostFunction = "__platform_ipc_post";
constexpr const char* kBridge = "__PLATFORM_IPC__";

WebKitWebExtension* g_extension = nullptr;

// Unique among the web processes alive at one time, so that the application
// never takes one process's document for another's.
guint64 new_document_id() {
  static guint32 counter = 0;
  return (static_cast<guint64>(getpid()) << 32) | ++counter;
}

GQuark document_quark() { return g_quark_from_static_string("platform-document"); }
// On a page: its main frame, held weakly; events go only there.
GQuark main_frame_quark() { return g_quark_from_static_string("platform-main-frame"); }

// The document a frame shows now; 0 before its first.
guint64 current_document(WebKitFrame* frame) {
  auto* id = static_cast<guint64*>(g_object_get_qdata(G_OBJECT(frame), document_quark()));
  return id ? *id : 0;
}

// Whether `context` is the script context of the document that `frame` shows
// now, and that document is `document`. A replaced document keeps its own
// context (its global object), which is never the frame's current one.
bool is_current(WebKitFrame* frame, guint64 document, JSCContext* context) {
  if (!frame || current_document(frame) != document) return false;
  g_autoptr(JSCContext) now =
      webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  return now == context;
}

// One per defined function, freed when the script engine collects it. The
// frame is held weakly: a call from a frame that is gone is dropped.
struct Binding {
  guint64 page_id = 0;
  guint64 document = 0;
  GWeakRef frame;
};

void free_binding(gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  g_weak_ref_clear(&binding->frame);
  delete binding;
}

// A call waiting for its answer, and the document that made it.
struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;
  JSCContext* context;
  guint64 document;
  GWeakRef frame;
};

void free_call(PendingCall* call) {
  g_object_unref(call->resolve);
  g_object_unref(call->reject);
  g_object_unref(call->context);
  g_weak_ref_clear(&call->frame);
  delete call;
}

// `value` (owned) goes to the page's resolve or reject function, unless the
// document that made the call is gone.
void settle(PendingCall* call, bool ok, JSCValue* value) {
  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&call->frame));
  if (value && is_current(frame, call->document, call->context)) {
    JSCValue* result =
        jsc_value_function_call(ok ? call->resolve : call->reject, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    g_clear_object(&result);
    // Whatever the page's function threw is the page's; it must not linger
    // into the next call made through this context.
    jsc_context_clear_exception(call->context);
  }
  g_clear_object(&value);
  free_call(call);
}

// A JSON text as a script value, or null when it is not JSON.
JSCValue* from_json(JSCContext* context, const char* text) {
  JSCValue* value = jsc_value_new_from_json(context, text);
  if (jsc_context_get_exception(context)) {
    jsc_context_clear_exception(context);
    g_clear_object(&value);
  }
  return value;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  g_autoptr(WebKitUserMessage) reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    const char* text = error ? error->message : "the application did not answer";
    settle(call, false, jsc_value_new_string(call->context, text));
    g_clear_error(&error);
    return;
  }
  GVariant* params = webkit_user_message_get_parameters(reply);
  gboolean ok = FALSE;
  const char* body = nullptr;
  JSCValue* value = nullptr;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bs)"))) {
    g_variant_get(params, "(b&s)", &ok, &body);
    value = from_json(call->context, body);
  }
  if (!value) {
    ok = FALSE;
    value = jsc_value_new_string(call->context, "the application sent a malformed answer");
  }
  settle(call, ok, value);
}

// A script string as UTF-8, or null when it holds NUL or a lone surrogate.
GVariant* text_variant(JSCValue* value) {
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(bytes ? g_bytes_get_data(bytes, &size) : nullptr);
  if (!data || !g_utf8_validate_len(data, size, nullptr)) return nullptr;
  return g_variant_new_take_string(g_strndup(data, size));
}

// Bytes travel as they are; anything else must already be JSON text.
GVariant* args_variant(JSCValue* payload) {
  if (jsc_value_is_string(payload)) {
    GVariant* text = text_variant(payload);
    return text ? g_variant_new_variant(text) : nullptr;
  }
  gconstpointer data = nullptr;
  gsize size = 0;
  if (jsc_value_is_array_buffer(payload)) {
    data = jsc_value_array_buffer_get_data(payload, &size);
  } else if (jsc_value_is_typed_array(payload)) {
    gsize elements = 0;
    data = jsc_value_typed_array_get_data(payload, &elements);
    size = jsc_value_typed_array_get_size(payload);
  } else {
    return nullptr;
  }
  return g_variant_new_variant(
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, size ? data : "", size, 1));
}

void post(JSCValue* command, JSCValue* payload, JSCValue* resolve, JSCValue* reject,
          gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  JSCContext* context = jsc_context_get_current();
  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  WebKitWebPage* page =
      g_extension ? webkit_web_extension_get_page(g_extension, binding->page_id) : nullptr;
  // A document that is gone gets nothing, not even an error.
  if (!page || !is_current(frame, binding->document, context)) return;

  if (!jsc_value_is_string(command))
    return jsc_context_throw_with_name(context, "TypeError", "the command must be a string");
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject))
    return jsc_context_throw_with_name(context, "TypeError",
                                       "resolve and reject must be functions");
  g_autoptr(GVariant) args = args_variant(payload);
  if (!args)
    return jsc_context_throw_with_name(
        context, "TypeError",
        "the arguments must be well-formed JSON text, an ArrayBuffer or a typed array");
  g_variant_ref_sink(args);
  // JSON text keeps the name exactly: NUL and lone surrogates as escapes.
  g_autofree char* name = jsc_value_to_json(command, 0);
  if (!name || !g_utf8_validate(name, -1, nullptr))
    return jsc_context_throw_with_name(context, "TypeError", "the command cannot be sent");

  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || !g_utf8_validate(uri, -1, nullptr)) uri = "";
  GVariant* params = g_variant_new("(s@vbst)", name, args, webkit_frame_is_main_frame(frame), uri,
                                   binding->document);
  auto* call = new PendingCall{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject)),
                               JSC_CONTEXT(g_object_ref(context)), binding->document, {}};
  g_weak_ref_init(&call->frame, frame);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kCallMessage, params), nullptr,
                                       on_reply, call);
}

// Hands an event to the bridge of the main frame's document, when that is
// still the document that listened.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kEventMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(tus)"))) return TRUE;
  guint64 document = 0;
  guint32 handler = 0;
  const char* text = nullptr;
  g_variant_get(params, "(tu&s)", &document, &handler, &text);

  auto* main = static_cast<GWeakRef*>(g_object_get_qdata(G_OBJECT(page), main_frame_quark()));
  g_autoptr(WebKitFrame) frame = main ? static_cast<WebKitFrame*>(g_weak_ref_get(main)) : nullptr;
  if (!frame || current_document(frame) != document) return TRUE;
  g_autoptr(JSCContext) context =
      webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  g_autoptr(JSCValue) bridge = jsc_context_get_value(context, kBridge);
  if (!jsc_value_is_object(bridge)) return TRUE;
  g_autoptr(JSCValue) deliver = jsc_value_object_get_property(bridge, "__deliver");
  g_autoptr(JSCValue) event = from_json(context, text);
  if (!event || !jsc_value_is_function(deliver)) return TRUE;
  g_autoptr(JSCValue) result =
      jsc_value_function_call(deliver, G_TYPE_UINT, handler, JSC_TYPE_VALUE, event, G_TYPE_NONE);
  jsc_context_clear_exception(context);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

// A new document in `frame`: a new number, a new function bound to it, and
// for the main frame word to the application, which takes the first such
// word after each committed load as that page's identity.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  const guint64 document = new_document_id();
  g_object_set_qdata_full(G_OBJECT(frame), document_quark(), new guint64(document),
                          [](gpointer p) { delete static_cast<guint64*>(p); });
  if (webkit_frame_is_main_frame(frame)) {
    auto* main = new GWeakRef;
    g_weak_ref_init(main, frame);
    g_object_set_qdata_full(G_OBJECT(page), main_frame_quark(), main, [](gpointer p) {
      g_weak_ref_clear(static_cast<GWeakRef*>(p));
      delete static_cast<GWeakRef*>(p);
    });
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kDocumentMessage, g_variant_new("(t)", document)), nullptr,
        nullptr, nullptr);
  }

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* binding = new Binding{webkit_web_page_get_id(page), document, {}};
  g_weak_ref_init(&binding->frame, frame);
  JSCValue* fn = jsc_value_new_function(context, kPostFunction, G_CALLBACK(post), binding,
                                        free_binding, G_TYPE_NONE, 4, JSC_TYPE_VALUE,
                                        JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  // A plain global property, so that the platform's page script can delete it
  // once it holds the function.
  jsc_context_set_value(context, kPostFunction, fn);
  g_object_unref(fn);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_extension = extension;
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
