// The yardstick for the shell's start-up, memory and page calls: the least a
// GTK program must do to show the same client the same way. One window of the
// same size and title, one web view on app://localhost/index.html, the built
// client's files served from the binary as they are (no compression, no
// policy header), and a page bridge of the same shape as the shell's whose
// calls a script-message handler answers with a reply. Nothing else: no
// plug-ins, no access decision, no single instance, no spelling.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kHandler[] = "platform";
// The shell answers the benchmark's command with the version as JSON text.
constexpr char kCommand[] = "plugin:app|version";
constexpr char kReply[] = "\"" LARKSPIN_VERSION "\"";

// The page-side work of the shell's invoke: the arguments stringified, the
// reply parsed; only the transport differs.
constexpr char kBridge[] = R"JS((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.platform;
  var parse = JSON.parse, stringify = JSON.stringify;
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      try {
        var payload = stringify(args === undefined ? {} : args);
        if (payload === undefined) throw new TypeError('the arguments cannot be sent as JSON');
        handler.postMessage([String(cmd), payload]).then(function (text) {
          try { resolve(parse(text)); } catch (e) { reject(String(e && e.message || e)); }
        }, function (e) { reject(String(e && e.message || e)); });
      } catch (e) {
        reject(String(e && e.message || e));
      }
    });
  }
  // The client subscribes to events as it starts; here nothing is ever sent.
  function listen(event, handler, options) {
    var args = { event: event, handler: 1 };
    if (options && options.target !== undefined) args.target = options.target;
    return invoke('plugin:event|listen', args);
  }
  // The main page emits no events of its own.
  Object.defineProperty(window, '__PLATFORM_IPC__', {
    value: Object.freeze({ invoke: invoke, listen: listen, windowLabel: 'main' })
  });
})();)JS";

// The types the shell's asset table gives the files a client build holds.
struct Type {
  std::string_view extension;
  const char* mime;
};
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},   {".json", "application/json; charset=utf-8"},
    {".svg", "image/svg+xml; charset=utf-8"}, {".png", "image/png"},
    {".ico", "image/x-icon"},              {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
};

const char* type_of(std::string_view path) {
  for (const auto& t : kTypes)
    if (path.ends_with(t.extension)) return t.mime;
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  g_autoptr(GUri) uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (path.empty() || path == "/") path = "/index.html";
  g_autoptr(GBytes) bytes =
      g_resources_lookup_data(("/app" + path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) {
    g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page: %s",
                                          path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream,
                                   static_cast<gint64>(g_bytes_get_size(bytes)), type_of(path));
}

// The message is [command, JSON text]. Both are read out as the shell's
// extension reads them; the arguments are not parsed. The benchmark's command
// gets the shell's answer, every other one null: the client then starts as it
// does in the shell with an empty keyring, signed out, with no error on screen
// to repaint.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  g_autoptr(JSCValue) command = jsc_value_object_get_property_at_index(message, 0);
  g_autoptr(JSCValue) args = jsc_value_object_get_property_at_index(message, 1);
  g_autofree char* command_text = jsc_value_to_string(command);
  g_autofree char* args_text = jsc_value_to_string(args);
  if (!command_text || !args_text) {
    webkit_script_message_reply_return_error_message(reply, "malformed call");
    return TRUE;
  }
  const bool benchmark = std::strcmp(command_text, kCommand) == 0;
  g_autoptr(JSCValue) answer = jsc_value_new_string(jsc_value_get_context(message),
                                                    benchmark ? kReply : "null");
  webkit_script_message_reply_return_value(reply, answer);
  return TRUE;
}

WebKitUserContentManager* bridge() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const gchar* const allow[] = {"app://localhost/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(kBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::platform",
                   G_CALLBACK(on_message), nullptr);
  return content;
}

void activate(GtkApplication* app, gpointer) {
  WebKitWebContext* context = webkit_web_context_get_default();
  // A secure context, as the shell's pages are.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "app");
  webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);

  WebKitUserContentManager* content = bridge();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_application(GTK_WINDOW(window), app);
  gtk_window_set_title(GTK_WINDOW(window), "Larkspin");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_widget_show_all(window);
}

}  // namespace

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
