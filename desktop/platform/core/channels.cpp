/*
 * Queues JSON messages from the native side for each pair of webview label and channel id, and
 * hands them to the page in batches when it pulls with fetch. A pull that finds nothing stays as
 * the channel's single waiting Invoke until send queues a message or close ends the channel. Each
 * answer is either a JSON array of the queued messages or null once the channel is closed and
 * drained. A serial taken at open ties each Channel handle to one opening, so a handle from an
 * earlier opening of the same key cannot send to or close the new one. Every Invoke is answered
 * after the mutex is released.
 */
#include "platform/channels.hpp"

#include <vector>

namespace platform {

namespace {
// Answers outside the hub's lock: a reply may run code that opens or pulls.
void answer(std::optional<Invoke>& call, std::string json_text) {
  if (call) call->resolve_json(std::move(json_text));
}

// Invoke cannot be assigned, so neither can an optional of one.
void take(std::optional<Invoke>& to, std::optional<Invoke>& from) {
  if (!from) return;
  to.emplace(std::move(*from));
  from.reset();
}
}  // namespace

void Channel::send(const json::Value& message) const {
  if (auto hub = hub_.lock()) hub->send(*this, json::write(message));
}

void Channel::close() const {
  if (auto hub = hub_.lock()) hub->close(*this);
}

Channel ChannelHub::open(const std::string& webview_label, std::uint32_t id) {
  std::optional<Invoke> ended;
  std::uint64_t serial = 0;
  {
    std::lock_guard lock(mutex_);
    // Reopening an existing key resets it: any earlier waiting pull is answered null, queued
    // messages are dropped and the serial moves on.
    State& state = channels_[{webview_label, id}];
    take(ended, state.waiting);
    state.messages.clear();
    state.closed = false;
    state.serial = serial = next_serial_++;
  }
  answer(ended, "null");
  return Channel(weak_from_this(), webview_label, id, serial);
}

std::optional<std::string> ChannelHub::take_answer(State& state) {
  if (!state.messages.empty()) {
    // Each message is already JSON text, so joining them with commas inside brackets gives a JSON
    // array; queued `1` and `{"a":2}` give `[1,{"a":2}]`.
    std::string batch = "[";
    for (std::size_t i = 0; i < state.messages.size(); ++i) {
      if (i) batch += ',';
      batch += state.messages[i];
    }
    state.messages.clear();
    return batch + "]";
  }
  // Queued messages drain before the close shows, so a closed channel still delivers what it
  // queued and only then answers null.
  if (state.closed) return "null";
  return std::nullopt;
}

void ChannelHub::fetch(Invoke call) {
  auto id = call.arg_as<std::uint32_t>("channel");
  if (!id) return call.reject(id.error());
  std::optional<Invoke> now;
  std::string body;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find({call.webview_label(), *id});
    if (it == channels_.end()) {
      body = "null";  // never opened, or ended and already pulled empty
      now.emplace(std::move(call));
    } else if (auto ready = take_answer(it->second)) {
      body = std::move(*ready);
      // A null answer ends the channel, and a later pull finds no entry and also gets null.
      if (body == "null") channels_.erase(it);
      now.emplace(std::move(call));
    } else if (it->second.waiting) {
      // Only one pull may wait per channel; a second pull is refused and the first keeps waiting.
      return call.reject("channel " + std::to_string(*id) + " already has a pull waiting");
    } else {
      it->second.waiting.emplace(std::move(call));
    }
  }
  answer(now, std::move(body));
}

void ChannelHub::send(const Channel& channel, std::string message) {
  std::optional<Invoke> waiting;
  std::string body;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find({channel.webview_, channel.id_});
    // A handle from an earlier open carries an older serial and is ignored, and sends after close
    // are dropped.
    if (it == channels_.end() || it->second.serial != channel.serial_ || it->second.closed) return;
    State& state = it->second;
    // Once kMaxQueued messages are waiting, further messages are discarded without notice until a
    // pull drains the queue.
    if (state.messages.size() >= kMaxQueued) return;
    state.messages.push_back(std::move(message));
    if (!state.waiting) return;
    take(waiting, state.waiting);
    // The queue was just pushed to, so take_answer returns a batch here and never nullopt.
    body = *take_answer(state);
  }
  answer(waiting, std::move(body));
}

void ChannelHub::close(const Channel& channel) {
  std::optional<Invoke> waiting;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find({channel.webview_, channel.id_});
    if (it == channels_.end() || it->second.serial != channel.serial_) return;
    // With no pull waiting, the entry stays so that the next pull can still drain queued messages
    // before it gets null.
    it->second.closed = true;
    if (!it->second.waiting) return;
    // A waiting pull means nothing was queued: the channel ends here.
    take(waiting, it->second.waiting);
    channels_.erase(it);
  }
  answer(waiting, "null");
}

void ChannelHub::drop_page(const std::string& webview_label) {
  std::vector<Invoke> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = channels_.begin(); it != channels_.end();) {
      if (it->first.first != webview_label) {
        ++it;
        continue;
      }
      // The Invoke is moved out so it outlives the erased entry and is destroyed after the lock is
      // released.
      if (it->second.waiting) dropped.push_back(std::move(*it->second.waiting));
      it = channels_.erase(it);
    }
  }
  // Their destructors reject the pulls, outside the lock.
}

}  // namespace platform
