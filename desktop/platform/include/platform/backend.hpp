#pragma once
// The narrow interface a windowing backend implements. The core calls it from
// any thread; a backend marshals onto its main thread what must run there and
// blocks the caller until it is done.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accelerator.hpp"
#include "platform/app.hpp"
#include "platform/desktop_services.hpp"
#include "platform/menus.hpp"
#include "platform/result.hpp"
#include "platform/timers.hpp"
#include "platform/secrets.hpp"

namespace platform {

// StartDragging hands the window to the window manager for a move that follows
// the pointer while the primary button stays down.
enum class WindowOp {
  Unminimize, Show, Hide, Focus, Center, Close, EnterFullscreen, LeaveFullscreen, Print, StartDragging
};
enum class WindowQuery { Visible, Focused, Minimized, Maximized, Fullscreen };

// Logical units. Position is the outer frame's top-left corner on the desktop.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
};

struct MonitorRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct EventDelivery {
  std::string event;
  std::uint32_t listener_id = 0;
  std::uint32_t handler = 0;  // the page-side callback registered with the listener
  std::string payload_json;
  std::uint64_t document = 0;  // the document that listened (PageOrigin::document)
};

using SecondInstanceHandler =
    std::function<void(std::vector<std::string> args, std::string cwd)>;

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once by the builder, before anything else.
  virtual Status attach(Core& core) = 0;
  virtual void enable_single_instance(SecondInstanceHandler handler) = 0;
  // Main thread. Runs the loop; the core's ready() is called once the loop is
  // ready and before it delivers anything else. Returns the exit code.
  virtual int run() = 0;
  // Ends the loop with `code` (no exit request is raised: the core has decided).
  virtual void quit(int code) = 0;
  // Any thread: raise an exit request carrying `code` on the main thread.
  virtual void request_exit(int code) = 0;
  virtual void restart_process() = 0;

  virtual bool window_exists(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual Status create_window(const WindowOptions& options) = 0;
  virtual Status window_do(std::string_view label, WindowOp op) = 0;
  virtual Result<bool> window_query(std::string_view label, WindowQuery query) = 0;
  virtual Status set_badge_count(std::string_view label, std::optional<std::int64_t> count) = 0;
  virtual Result<WindowGeometry> window_geometry(std::string_view label) = 0;
  virtual Status set_window_geometry(std::string_view label, const WindowGeometry& geometry,
                                     std::uint32_t flags) = 0;
  virtual std::vector<MonitorRect> monitors() = 0;

  virtual Status deliver_event(std::string_view webview_label, const EventDelivery& delivery) = 0;

  virtual Menus& menus() = 0;

  virtual Result<std::filesystem::path> user_config_dir() = 0;
  // The command-line arguments this process was started with, program name excluded.
  virtual std::vector<std::string> launch_args() = 0;
  virtual SecretStore& secrets() = 0;
  // Grabs the key combination system-wide; its presses and releases go to
  // core.global_shortcut(text, …). Fails when another client holds it.
  virtual Status register_global_shortcut(const std::string& text, const Accelerator& accelerator) = 0;

  virtual DesktopServices& desktop_services() = 0;
  virtual Timers& timers() = 0;
};

// The backend an application gets by default: whichever backend library is linked.
std::unique_ptr<Backend> make_default_backend();

}  // namespace platform
