/*
 * Fetches a URL into memory with libcurl, after limiting it to https or loopback http.
 * check_update_address parses the address with curl's URL API. http_get then sets up an easy
 * handle. Its write callback checks the status on the first chunk, enforces max_bytes and reports
 * progress, and its progress callback polls the cancel flag. After the transfer, failures are
 * reported in order of rank: a non-2xx status first, then the size limit, cancellation and any
 * other curl error.
 */
#include "http_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace platform::plugins {

namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than one byte a second for a minute has stalled.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 5;

void init_curl() {
  static std::once_flag once;
  // libcurl's global setup is not thread-safe; call_once runs it a single time for all threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

Result<UrlParts> split_url(std::string_view url) {
  init_curl();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  const std::string text(url);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return error("`" + text + "` is not a valid address");
  UrlParts parts;
  for (auto [part, into] : {std::pair{CURLUPART_SCHEME, &parts.scheme},
                            std::pair{CURLUPART_HOST, &parts.host}}) {
    char* value = nullptr;
    if (curl_url_get(handle.get(), part, &value, 0) != CURLUE_OK)
      return error("`" + text + "` is not a valid address");
    *into = value;
    curl_free(value);
  }
  return parts;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  // 127.0.0.0/8 in dotted form; the parser has already checked the numbers.
  return host.starts_with("127.") &&
         host.find_first_not_of("0123456789.") == std::string_view::npos;
}

struct Transfer {
  const HttpGet* request;
  CURL* curl;
  std::string body;
  bool started = false;
  bool too_large = false;
  long refused_status = 0;  // an answer other than 2xx: its body is not ours to keep
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t.started) {
    t.started = true;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    // The status is checked once, when the first bytes arrive; returning 0 stops the transfer and
    // keeps none of a refused body.
    if (status < 200 || status > 299) {
      t.refused_status = status;
      return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (t.request->on_start)
      t.request->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  // For example, with max_bytes 1000, 900 bytes held and a 200-byte chunk, 1100 > 1000 stops the
  // transfer before anything is appended.
  if (t.body.size() + n > t.request->max_bytes) {
    t.too_large = true;
    return 0;  // ends the transfer with a write error
  }
  t.body.append(data, n);
  if (t.request->on_chunk) t.request->on_chunk(n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<Transfer*>(user);
  // A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK.
  return t.request->cancelled && t.request->cancelled->load() ? 1 : 0;
}

}  // namespace

Status check_update_address(std::string_view url) {
  auto parts = split_url(url);
  if (!parts) return error(parts.error());
  if (parts->scheme == "https") return {};
  // Plain http passes only for a loopback host; any other scheme, such as ftp, is refused.
  if (parts->scheme == "http" && is_loopback_host(parts->host)) return {};
  return error("`" + std::string(url) + "` is not an https address");
}

Result<std::string> http_get(const HttpGet& request) {
  if (Status allowed = check_update_address(request.url); !allowed) return error(allowed.error());
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return error("cannot start a transfer");
  Transfer t{&request, curl.get(), {}};
  char message[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  // The address itself was checked above; a redirect may only lead to https.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Stops libcurl from using signals for its timeouts, as threaded programs need.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  if (request.timeout) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  // A proxy is for the network; the loopback host is this machine.
  if (request.url.starts_with("http:")) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // Progress reports are off by default; turning them on makes on_progress run, which is where
  // cancellation is seen.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode code = curl_easy_perform(c);
  const std::string where = " from " + request.url;
  // A status refused in on_data is kept, because that abort turns curl's result into a write
  // error.
  long status = t.refused_status;
  if (!status) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A non-2xx answer with an empty body never reaches on_data, so it is caught here from the
  // response code.
  if (t.refused_status || (code == CURLE_OK && (status < 200 || status > 299)))
    return error("the server answered HTTP " + std::to_string(status) + where);
  if (t.too_large)
    return error("the answer" + where + " is larger than " + std::to_string(request.max_bytes) +
                 " bytes");
  if (code == CURLE_ABORTED_BY_CALLBACK) return error("the transfer" + where + " was cancelled");
  if (code != CURLE_OK)
    return error("could not fetch" + where + ": " + (message[0] ? message : curl_easy_strerror(code)));
  return std::move(t.body);
}

}  // namespace platform::plugins
