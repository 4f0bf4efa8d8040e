// Fetching a file over HTTP with libsoup, which the web view has loaded into
// this process already; GIO brings in its TLS module only when an https
// address is first fetched. Each transfer runs on the calling worker thread,
// on a main context and a session of its own (a session belongs to the
// context it was made on), so it never touches the application's main loop.

#include <libsoup/soup.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "desktop_services.hpp"

namespace platform::gtk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kConnectTimeout = std::chrono::seconds(30);
// A transfer that brings no byte for a minute has stalled.
constexpr auto kStallTimeout = std::chrono::seconds(60);
// How soon a cancellation from another thread, or a limit, is noticed.
constexpr guint kWatchMs = 100;
constexpr int kMaxRedirects = 5;
constexpr gsize kReadSize = 64 * 1024;
// libsoup's own reading of http addresses; its macro is an int in C++.
constexpr auto kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using OwnedUri = std::unique_ptr<GUri, UriUnref>;

std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

bool scheme_is(GUri* uri, const char* scheme) {
  return g_ascii_strcasecmp(g_uri_get_scheme(uri), scheme) == 0;
}

// One GET, redirects followed by hand: each Location is checked before
// anything is sent to it.
class Transfer {
 public:
  explicit Transfer(const HttpGet& request)
      : request_(request), where_(" from " + request.url), buffer_(new char[kReadSize]) {}

  ~Transfer() {
    if (session_) soup_session_abort(session_.get());
  }

  Result<std::string> run() {
    GError* error = nullptr;
    OwnedUri uri(g_uri_parse(request_.url.c_str(), kUriFlags, &error));
    if (!uri) {
      g_clear_error(&error);
      return platform::error("`" + request_.url + "` is not a valid address");
    }
    if (!scheme_is(uri.get(), "https") && !scheme_is(uri.get(), "http"))
      return platform::error("`" + request_.url + "` is not an http or https address");

    session_.reset(soup_session_new());
    // The bytes as the server sends them: progress counts what the announced
    // length counts, and the file is checked as it was signed.
    soup_session_remove_feature_by_type(session_.get(), SOUP_TYPE_CONTENT_DECODER);
    soup_session_set_user_agent(session_.get(), request_.user_agent.c_str());
    // The watch below keeps every time limit.
    soup_session_set_timeout(session_.get(), 0);
    // A proxy is for the network; plain http goes only to this machine.
    if (scheme_is(uri.get(), "http")) soup_session_set_proxy_resolver(session_.get(), nullptr);
    cancellable_.reset(g_cancellable_new());

    started_ = Clock::now();
    GMainContext* context = g_main_context_get_thread_default();
    GSource* watch = g_timeout_source_new(kWatchMs);
    g_source_set_callback(watch, on_watch, this, nullptr);
    g_source_attach(watch, context);
    send(uri.get());
    while (!done_ || pending_ > 0) g_main_context_iteration(context, TRUE);
    g_source_destroy(watch);
    g_source_unref(watch);

    if (failure_) return platform::error(*failure_);
    return std::move(body_);
  }

 private:
  void send(GUri* uri) {
    message_.reset(soup_message_new_from_uri(SOUP_METHOD_GET, uri));
    soup_message_add_flags(message_.get(), SOUP_MESSAGE_NO_REDIRECT);
    // The request is on its way once its headers are written: the connection
    // (and its TLS handshake) is made.
    g_signal_connect(message_.get(), "wrote-headers", G_CALLBACK(+[](SoupMessage*, gpointer self) {
                       static_cast<Transfer*>(self)->connected_ = true;
                     }),
                     this);
    connected_ = false;
    connecting_since_ = last_bytes_ = Clock::now();
    ++pending_;
    soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(),
                            on_sent, this);
  }

  static void on_sent(GObject* session, GAsyncResult* result, gpointer self) {
    auto& t = *static_cast<Transfer*>(self);
    --t.pending_;
    GError* error = nullptr;
    Owned<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(session), result, &error));
    if (t.done_) return g_clear_error(&error);
    if (!stream) return t.cannot_fetch(take_message(error));
    t.stream_ = std::move(stream);
    t.last_bytes_ = Clock::now();
    t.answered();
  }

  void answered() {
    const guint status = soup_message_get_status(message_.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(message_.get());
    if (status >= 300 && status < 400 && status != SOUP_STATUS_NOT_MODIFIED) {
      if (const char* location = soup_message_headers_get_one(headers, "Location"))
        return redirect(location);
    }
    // An answer other than 2xx: its body is not ours to keep.
    if (status < 200 || status > 299)
      return fail("the server answered HTTP " + std::to_string(status) + where_);
    std::optional<std::uint64_t> length;
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
      length = soup_message_headers_get_content_length(headers);
    if (request_.on_start) request_.on_start(length);
    read();
  }

  void redirect(const char* location) {
    if (++redirects_ > kMaxRedirects)
      return cannot_fetch("more than " + std::to_string(kMaxRedirects) + " redirects");
    GError* error = nullptr;
    OwnedUri next(g_uri_parse_relative(soup_message_get_uri(message_.get()), location,
                                       kUriFlags, &error));
    if (!next) {
      g_clear_error(&error);
      return cannot_fetch("the redirect to `" + std::string(location) + "` is not a valid address");
    }
    if (!scheme_is(next.get(), "https")) {
      char* text = g_uri_to_string(next.get());
      std::string address = text;
      g_free(text);
      return cannot_fetch("the redirect to " + address + " is not https");
    }
    stream_.reset();
    send(next.get());
  }

  void read() {
    ++pending_;
    g_input_stream_read_async(stream_.get(), buffer_.get(), kReadSize, G_PRIORITY_DEFAULT,
                              cancellable_.get(), on_read, this);
  }

  static void on_read(GObject* stream, GAsyncResult* result, gpointer self) {
    auto& t = *static_cast<Transfer*>(self);
    --t.pending_;
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
    if (t.done_) return g_clear_error(&error);
    if (n < 0) return t.cannot_fetch(take_message(error));
    if (n == 0) {
      t.done_ = true;
      return;
    }
    t.last_bytes_ = Clock::now();
    const auto bytes = static_cast<std::size_t>(n);
    if (t.body_.size() + bytes > t.request_.max_bytes) {
      t.body_.clear();
      return t.fail("the answer" + t.where_ + " is larger than " +
                    std::to_string(t.request_.max_bytes) + " bytes");
    }
    t.body_.append(t.buffer_.get(), bytes);
    if (t.request_.on_chunk) t.request_.on_chunk(bytes);
    t.read();
  }

  static gboolean on_watch(gpointer self) {
    auto& t = *static_cast<Transfer*>(self);
    const auto now = Clock::now();
    if (t.request_.cancelled && t.request_.cancelled->load())
      t.fail("the transfer" + t.where_ + " was cancelled");
    else if (t.request_.timeout && now - t.started_ > *t.request_.timeout)
      t.cannot_fetch("no whole answer within " + std::to_string(t.request_.timeout->count()) + " ms");
    else if (!t.connected_ && now - t.connecting_since_ > kConnectTimeout)
      t.cannot_fetch("no connection within " + std::to_string(kConnectTimeout.count()) + " seconds");
    else if (now - t.last_bytes_ > kStallTimeout)
      t.cannot_fetch("no data for " + std::to_string(kStallTimeout.count()) + " seconds");
    return G_SOURCE_CONTINUE;
  }

  void cannot_fetch(const std::string& reason) { fail("could not fetch" + where_ + ": " + reason); }

  // Ends the transfer; the operations under way return cancelled.
  void fail(std::string message) {
    if (done_) return;
    done_ = true;
    failure_ = std::move(message);
    g_cancellable_cancel(cancellable_.get());
  }

  const HttpGet& request_;
  const std::string where_;
  std::unique_ptr<char[]> buffer_;
  Owned<SoupSession> session_;
  Owned<GCancellable> cancellable_;
  Owned<SoupMessage> message_;
  Owned<GInputStream> stream_;
  std::string body_;
  std::optional<std::string> failure_;
  int redirects_ = 0;
  int pending_ = 0;  // asynchronous operations yet to return
  bool done_ = false;
  bool connected_ = false;
  Clock::time_point started_, connecting_since_, last_bytes_;
};

}  // namespace

Result<std::string> GtkDesktopServices::http_get(const HttpGet& request) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto result = Transfer(request).run();
  // What the session left behind goes with the context.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

}  // namespace platform::gtk
