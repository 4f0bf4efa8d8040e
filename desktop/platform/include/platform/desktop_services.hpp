#pragma once
// What the desktop around the windows offers the plug-ins: notifications, the
// default handlers of addresses, the program file itself, and fetching a file
// over HTTP. Only the fetch waits, and only on a worker thread: answers that
// need the desktop (the session bus, a launched handler) come later through a
// callback, on the main thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace platform {

struct Notification {
  std::string title;
  std::string body;
};

struct HttpGet {
  std::string url;
  std::string user_agent;
  std::size_t max_bytes = 0;
  // The whole transfer; none: only the connection and stall limits apply.
  std::optional<std::chrono::milliseconds> timeout;
  // Set from another thread to abandon the transfer.
  const std::atomic<bool>* cancelled = nullptr;
  // The response has begun; its announced length, when it has one.
  std::function<void(std::optional<std::uint64_t> length)> on_start;
  std::function<void(std::size_t bytes)> on_chunk;
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // Whether the desktop has a notification service, running or ready to start.
  virtual void notifications_available(std::function<void(bool)> done) = 0;
  virtual void notify(Notification notification, std::function<void(Status)> done) = 0;
  // Hands the address to the desktop's default handler for its scheme. The
  // caller has checked it; it reaches the handler as one argument, never
  // through a shell.
  virtual void open_url(std::string url, std::function<void(Status)> done) = 0;
  // The program file this process was started from, as named at start: an
  // update replaces that file, and a restart runs it again.
  virtual Result<std::filesystem::path> executable() = 0;
  // The body of a 2xx answer to a GET of an http or https address, following
  // at most five redirects, each only to https. Anything else (an HTTP error,
  // a transfer cut short or stalled, more than max_bytes) fails with a
  // one-line text naming the address. It blocks until the transfer ends, so
  // it is called on worker threads only, never on the main thread; the
  // callbacks run on the calling thread.
  virtual Result<std::string> http_get(const HttpGet& request) = 0;
};

}  // namespace platform
