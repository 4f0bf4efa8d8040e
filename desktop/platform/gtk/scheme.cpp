// The app scheme: the client's files from the asset table, each HTML page with
// its completed content security policy. Nothing comes from the file system.

#include <libsoup/soup.h>

#include <string>

#include "gtk/gtk_backend.hpp"
#include "platform/assets.hpp"
#include "platform/csp.hpp"
#include "platform/protocols.hpp"

namespace platform::gtk {

namespace {

// finish_error does not keep the GError, so it is freed right after.
void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The body moves to the heap; the GBytes points into it and deletes it on its last unref. The
// stream holds its own reference, so the local one is dropped.
GInputStream* stream_of(std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

}  // namespace

void serve_app_request(WebKitURISchemeRequest* request, const ShellConfig& config) {
  const gchar* address = webkit_uri_scheme_request_get_uri(request);
  // Parsed with the path kept percent-encoded, and resolve receives it that way. An address that
  // does not parse is treated as having no host.
  g_autoptr(GUri) uri = g_uri_parse(address, G_URI_FLAGS_ENCODED, nullptr);
  const gchar* host = uri ? g_uri_get_host(uri) : nullptr;
  // Only the app host is served; any other host is reported as not found with the full address.
  if (!host || std::string_view(host) != kAppHost)
    return fail(request, G_IO_ERROR_NOT_FOUND, std::string("no such page: ") + address);
  if (!config.assets) return fail(request, G_IO_ERROR_NOT_FOUND, "no pages to serve");

  const Asset* asset = config.assets->resolve(g_uri_get_path(uri));
  if (!asset) return fail(request, G_IO_ERROR_NOT_FOUND, std::string("no such page: ") + address);
  auto body = AssetTable::read(*asset);
  // A read failure is reported as a general failure carrying the table's message.
  if (!body) return fail(request, G_IO_ERROR_FAILED, body.error());

  const std::string mime(asset->mime_type);
  std::string text = std::move(*body);
  // Content-Type goes among the headers too: WebAssembly's streaming
  // compilation looks only there.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", mime.c_str());
  // Only HTML pages get a policy, completed from the configured one with the page's path and text.
  if (mime.starts_with("text/html")) {
    std::string policy =
        complete_policy(config.security_policy, *config.assets, asset->path, text);
    soup_message_headers_replace(headers, "Content-Security-Policy", policy.c_str());
  }

  // Taken before the text is moved into the stream.
  const auto length = static_cast<gint64>(text.size());
  GInputStream* stream = stream_of(std::move(text));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // Set on the response as well as among the headers.
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace platform::gtk
