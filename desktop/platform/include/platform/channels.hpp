#pragma once
// Streams of messages from a plug-in to one page, such as download progress.
// The page names a channel by a number of its choosing in the command that
// streams (for example {onEvent: 7}) and pulls the messages with the
// platform's fetch command, "plugin:__platform|fetch_channel_data" with
// {channel: 7}: the answer is the array of the messages sent since its last
// pull, given as soon as there is at least one, or null once the channel has
// ended and nothing is left. One pull waits at a time per channel.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/app.hpp"
#include "platform/json.hpp"

namespace platform {

class ChannelHub;

// A plug-in's end of one channel. Copies share the channel; a default one, or
// one whose page has gone or reopened the number, sends nowhere.
class Channel {
 public:
  Channel() = default;
  void send(const json::Value& message) const;
  // No more messages: the page's next pull after the last one answers null.
  void close() const;

 private:
  friend class ChannelHub;
  Channel(std::weak_ptr<ChannelHub> hub, std::string webview, std::uint32_t id,
          std::uint64_t serial)
      : hub_(std::move(hub)), webview_(std::move(webview)), id_(id), serial_(serial) {}

  std::weak_ptr<ChannelHub> hub_;
  std::string webview_;
  std::uint32_t id_ = 0;
  std::uint64_t serial_ = 0;
};

class ChannelHub : public std::enable_shared_from_this<ChannelHub> {
 public:
  // A page that never pulls cannot make the queue grow without bound.
  static constexpr std::size_t kMaxQueued = 1024;

  // Opens the channel `id` of the web view, ending one it held under that number.
  Channel open(const std::string& webview_label, std::uint32_t id);
  // The page's pull.
  void fetch(Invoke call);
  // The page of the web view is gone, and its channels with it.
  void drop_page(const std::string& webview_label);

 private:
  friend class Channel;
  struct State {
    std::uint64_t serial = 0;
    std::deque<std::string> messages;  // JSON texts
    bool closed = false;
    std::optional<Invoke> waiting;
  };
  using Key = std::pair<std::string, std::uint32_t>;

  void send(const Channel& channel, std::string message);
  void close(const Channel& channel);
  // Takes what a waiting or new pull is to be answered with; none: keep waiting.
  static std::optional<std::string> take_answer(State& state);

  std::mutex mutex_;
  std::map<Key, State> channels_;
  std::uint64_t next_serial_ = 1;
};

}  // namespace platform
