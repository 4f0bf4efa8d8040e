// Runs inside WebKit's web process. Every frame gets one function through which
// its script sends a call to the application; the function tags the call with
// the frame it belongs to, read here from the frame itself, so nothing a page
// passes can change what the application process sees as the caller.
//
// Message "platform-ipc": (command s, args v, is_main_frame b, frame_uri s),
// args being a JSON text (s) or bytes (ay). Reply: (ok b, body s).

#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kMessageName = "platform-ipc";
constexpr const char* kPostFunction = "__platform_ipc_post";

WebKitWebExtension* g_extension = nullptr;

// One per defined function, freed when the script engine collects it. The
// frame is held weakly: a call from a frame that is gone is refused.
struct FrameBinding {
  guint64 page_id = 0;
  GWeakRef frame;
};

void free_binding(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  g_weak_ref_clear(&binding->frame);
  delete binding;
}

// The page's resolve and reject functions, kept until the reply arrives.
struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;
};

void settle(PendingCall* call, bool ok, const char* body) {
  JSCValue* fn = ok ? call->resolve : call->reject;
  if (jsc_value_is_function(fn)) {
    JSCValue* result = jsc_value_function_call(fn, G_TYPE_STRING, body, G_TYPE_NONE);
    g_clear_object(&result);
    // Whatever the page's function threw is the page's; it must not linger
    // into the next call made through this context.
    jsc_context_clear_exception(jsc_value_get_context(fn));
  }
  g_object_unref(call->resolve);
  g_object_unref(call->reject);
  delete call;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    settle(call, false, error ? error->message : "the application did not answer");
    g_clear_error(&error);
    return;
  }
  GVariant* params = webkit_user_message_get_parameters(reply);
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bs)"))) {
    gboolean ok = FALSE;
    const char* body = nullptr;
    g_variant_get(params, "(b&s)", &ok, &body);
    settle(call, ok, body);
  } else {
    settle(call, false, "the application sent a malformed answer");
  }
  g_object_unref(reply);
}

// A script string as UTF-8, or null when it holds a lone surrogate (which has
// no UTF-8 form and which GVariant would refuse).
char* utf8_string(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  if (text && g_utf8_validate(text, -1, nullptr)) return text;
  g_free(text);
  return nullptr;
}

// Bytes travel as they are; anything else must already be JSON text.
GVariant* args_variant(JSCValue* payload) {
  if (jsc_value_is_string(payload)) {
    char* text = utf8_string(payload);
    return text ? g_variant_new_variant(g_variant_new_take_string(text)) : nullptr;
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
  auto* binding = static_cast<FrameBinding*>(data);
  JSCContext* context = jsc_context_get_current();
  g_autofree char* command_text = jsc_value_is_string(command) ? utf8_string(command) : nullptr;
  if (!command_text)
    return jsc_context_throw_with_name(context, "TypeError",
                                       "the command must be a well-formed string");
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject))
    return jsc_context_throw_with_name(context, "TypeError",
                                       "resolve and reject must be functions");
  g_autoptr(GVariant) args = args_variant(payload);
  if (!args)
    return jsc_context_throw_with_name(
        context, "TypeError", "the arguments must be JSON text, an ArrayBuffer or a typed array");
  g_variant_ref_sink(args);

  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
  WebKitWebPage* page =
      g_extension ? webkit_web_extension_get_page(g_extension, binding->page_id) : nullptr;
  if (!frame || !page) return jsc_context_throw(context, "the page is gone");

  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || !g_utf8_validate(uri, -1, nullptr)) uri = "";
  GVariant* params = g_variant_new("(s@vbs)", command_text, args,
                                   webkit_frame_is_main_frame(frame), uri);
  auto* call = new PendingCall{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kMessageName, params), nullptr,
                                       on_reply, call);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* binding = new FrameBinding;
  binding->page_id = webkit_web_page_get_id(page);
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
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
