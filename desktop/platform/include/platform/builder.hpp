#pragma once

#include <memory>
#include <vector>

#include "platform/app.hpp"
#include "platform/backend.hpp"
#include "platform/core.hpp"

namespace platform {

class Builder {
 public:
  // The default backend: whichever backend library is linked in.
  Builder();
  explicit Builder(std::unique_ptr<Backend> backend);

  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(std::function<bool(Invoke&)> handler);
  Builder& on_window_event(std::function<void(const Window&, WindowEvent&)> handler);
  Builder& setup(std::function<Status(const App&)> hook);

  // The platform's own plug-ins (app, event, window, webview, path) are added
  // first, then the caller's in the order given; each plug-in's setup runs here.
  Result<App> build(ShellConfig config);

 private:
  std::unique_ptr<Backend> backend_;
  Handlers handlers_;
  std::vector<Plugin> plugins_;
};

}  // namespace platform
