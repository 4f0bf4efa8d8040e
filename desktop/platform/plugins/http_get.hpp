#pragma once
// Fetching release manifests and update files over HTTPS with libcurl. Plain
// http is taken only for the loopback host, where nothing crosses a network.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform::plugins {

// An https address, or an http one whose host is the loopback interface
// ("localhost", 127.0.0.0/8, [::1]).
Status check_update_address(std::string_view url);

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

// The body of a 2xx answer. Anything else (an HTTP error, a transfer cut
// short, more than max_bytes) fails with a one-line text naming the address.
Result<std::string> http_get(const HttpGet& request);

}  // namespace platform::plugins
