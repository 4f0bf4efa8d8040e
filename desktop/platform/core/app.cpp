/*
 * Gives plug-ins and setup code handles onto a shared Core: Window and App forward each operation,
 * query and event to the core or its backend, and Invoke carries one page call until it is
 * answered. An Invoke answers at most once: resolve and reject take the reply out before calling
 * it, and the destructor rejects a call nobody answered. App::run installs the run handler before
 * the backend's loop starts and turns a restart exit code into a new process.
 */
#include "platform/app.hpp"

#include <cstdlib>
#include <utility>

#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/json.hpp"

namespace platform {

namespace {
Status window_op(Core& core, const std::string& label, WindowOp op) {
  return core.backend().window_do(label, op);
}
}  // namespace

// A Window holds only the core and its label; every call goes to the backend by label, so its
// result depends on what the backend holds under that label at the time of the call, not when the
// handle was made.
Status Window::unminimize() const { return window_op(*core_, label_, WindowOp::Unminimize); }
Status Window::show() const { return window_op(*core_, label_, WindowOp::Show); }
Status Window::hide() const { return window_op(*core_, label_, WindowOp::Hide); }
Status Window::set_focus() const { return window_op(*core_, label_, WindowOp::Focus); }
Status Window::center() const { return window_op(*core_, label_, WindowOp::Center); }
Status Window::close() const { return window_op(*core_, label_, WindowOp::Close); }
Status Window::set_fullscreen(bool on) const {
  return window_op(*core_, label_, on ? WindowOp::EnterFullscreen : WindowOp::LeaveFullscreen);
}
Result<bool> Window::is_visible() const {
  return core_->backend().window_query(label_, WindowQuery::Visible);
}
Result<bool> Window::is_focused() const {
  return core_->backend().window_query(label_, WindowQuery::Focused);
}
Result<bool> Window::is_minimized() const {
  return core_->backend().window_query(label_, WindowQuery::Minimized);
}
Result<bool> Window::is_fullscreen() const {
  return core_->backend().window_query(label_, WindowQuery::Fullscreen);
}
Status Window::set_badge_count(std::optional<std::int64_t> count) const {
  return core_->backend().set_badge_count(label_, count);
}

const ShellConfig& App::config() const { return core_->config(); }

// Existence is tested only here; a handle kept afterwards is not invalidated when the window goes.
std::optional<Window> App::get_window(std::string_view label) const {
  if (!core_->backend().window_exists(label)) return std::nullopt;
  return Window(core_, std::string(label));
}

// An empty label is refused before the backend sees the options.
Status App::create_window(const WindowOptions& options) const {
  if (options.label.empty()) return error("a window label cannot be empty");
  return core_->backend().create_window(options);
}

Status App::emit_to(std::string_view target, std::string_view event,
                    const json::Value& payload) const {
  return core_->emit_to(target, event, payload);
}

// The application's directory is the user config directory joined with the configured identifier;
// a failure to find the base is passed on as the error.
Result<std::filesystem::path> App::app_config_dir() const {
  auto base = core_->backend().user_config_dir();
  if (!base) return error(base.error());
  return *base / config().identifier;
}

Status App::add_plugin(Plugin plugin) const { return core_->add_plugin(std::move(plugin)); }

SecretStore& App::secrets() const { return core_->backend().secrets(); }

void App::run_blocking(std::function<void()> job) const { core_->run_blocking(std::move(job)); }

void App::exit(int code) const { core_->backend().request_exit(code); }

int App::run(std::function<void(const App&, RunEvent&)> on_run_event) {
  core_->set_run_handler(std::move(on_run_event));
  int code = core_->backend().run();
  if (code != kRestartExitCode) return code;
  // Only returns when the program could not be started again; the restart
  // code itself is no exit status (a shell would read it as 255).
  core_->backend().restart_process();
  return EXIT_FAILURE;
}

Invoke::Invoke(App app, std::string command, std::variant<json::Value, Bytes> args,
               std::string window_label, std::string webview_label, PageOrigin origin,
               Reply reply)
    : app_(std::move(app)),
      command_(std::move(command)),
      args_(std::move(args)),
      window_label_(std::move(window_label)),
      webview_label_(std::move(webview_label)),
      origin_(std::move(origin)),
      reply_(std::move(reply)) {}

// The reply is exchanged for null so the moved-from Invoke's destructor finds none and rejects
// nothing; app_ is copied.
Invoke::Invoke(Invoke&& other) noexcept
    : app_(other.app_),
      command_(std::move(other.command_)),
      args_(std::move(other.args_)),
      window_label_(std::move(other.window_label_)),
      webview_label_(std::move(other.webview_label_)),
      origin_(std::move(other.origin_)),
      grants_(std::move(other.grants_)),
      reply_(std::exchange(other.reply_, nullptr)) {}

Invoke::~Invoke() {
  // A command that forgot to answer must not leave the page's promise hanging.
  if (reply_) reject("command " + command_ + " did not answer");
}

// Success with a null pointer means absent: for a bytes payload, a non-object payload or a missing
// key. A key present twice is an error.
Result<const json::Value*> Invoke::unique_arg(std::string_view key) const {
  const json::Value* found = nullptr;
  if (has_bytes_payload() || !std::get<json::Value>(args_).is_object()) return found;
  for (const auto& [name, value] : std::get<json::Value>(args_).as_object()) {
    if (name != key) continue;
    if (found) return json::detail::field_error("duplicate field", key);
    found = &value;
  }
  return found;
}

void Invoke::resolve(const json::Value& value) { resolve_json(json::write(value)); }

void Invoke::resolve_json(std::string json_text) {
  if (!reply_) return;
  // The reply is taken out and nulled before the call: a moved-from std::function need not be
  // empty, and a resolve or reject made while reply runs must find none.
  auto reply = std::move(reply_);
  reply_ = nullptr;
  reply(true, std::move(json_text));
}

void Invoke::reject(std::string error_text) {
  if (!reply_) return;
  auto reply = std::move(reply_);
  reply_ = nullptr;
  reply(false, std::move(error_text));
}

}  // namespace platform
