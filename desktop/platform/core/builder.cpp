/*
 * Gathers plug-ins and handlers, then build turns them into a running core: built-in plug-ins
 * first, then the builder's in the order given; the backend is attached to the core; each
 * plug-in's setup runs in that order, and the first failure ends the build with an error naming
 * the plug-in.
 */
#include "platform/builder.hpp"

#include "platform/builtin_plugins.hpp"

namespace platform {

Builder::Builder() : backend_(make_default_backend()) {}

Builder::Builder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(std::function<bool(Invoke&)> handler) {
  handlers_.invoke = std::move(handler);
  return *this;
}

Builder& Builder::on_window_event(std::function<void(const Window&, WindowEvent&)> handler) {
  handlers_.window_event = std::move(handler);
  return *this;
}

Builder& Builder::setup(std::function<Status(const App&)> hook) {
  handlers_.setup = std::move(hook);
  return *this;
}

Result<App> Builder::build(ShellConfig config) {
  // build hands backend_ to the core, so a second build finds none.
  if (!backend_) return error("no backend");
  std::vector<Plugin> plugins = builtin_plugins();
  for (auto& p : plugins_) plugins.push_back(std::move(p));
  plugins_.clear();

  // Taken before the move, since backend_ is empty afterwards; the core then owns the backend.
  Backend& backend = *backend_;
  auto core = std::make_shared<Core>(std::move(config), std::move(backend_), std::move(handlers_),
                                     std::move(plugins));
  if (Status s = backend.attach(*core); !s) return error(s.error());
  App app = core->app();
  for (const auto& plugin : core->plugins()) {
    if (!plugin.setup) continue;
    if (Status s = plugin.setup(app); !s)
      return error("failed to set up plugin `" + plugin.name + "`: " + s.error());
  }
  return app;
}

}  // namespace platform
