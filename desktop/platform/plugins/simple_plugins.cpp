// Small plug-ins whose work is one call into the backend: single instance,
// global shortcuts and the process.

#include <memory>

#include "platform/accelerator.hpp"
#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/plugins.hpp"

namespace platform::plugins {

Plugin single_instance(
    std::function<void(const App&, std::vector<std::string>, std::string)> callback) {
  Plugin p;
  p.name = "single-instance";
  p.setup = [](const App& app) -> Status {
    std::weak_ptr<Core> weak = app.core_ptr();
    app.core().backend().enable_single_instance([weak](std::vector<std::string> args, std::string cwd) {
      if (auto core = weak.lock()) core->second_instance(std::move(args), std::move(cwd));
    });
    return {};
  };
  // First among the plug-ins that hear of the launch: the window comes up
  // before a link it carried is handed to the page.
  p.on_second_instance = [callback = std::move(callback)](
                             const App& app, const std::vector<std::string>& args,
                             const std::string& cwd) { callback(app, args, cwd); };
  return p;
}

Plugin global_shortcut(
    std::function<void(const App&, const std::string&, const ShortcutEvent&)> handler) {
  Plugin p;
  p.name = "global-shortcut";
  p.setup = [handler = std::move(handler)](const App& app) -> Status {
    app.core().set_shortcut_handler(handler);
    return {};
  };
  return p;
}

Status register_global_shortcut(const App& app, std::string_view accelerator) {
  if (!app.core().has_shortcut_handler()) return error("the global-shortcut plug-in is not added");
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return error(parsed.error());
  return app.core().backend().register_global_shortcut(std::string(accelerator), *parsed);
}

Plugin process() {
  Plugin p;
  p.name = "process";
  p.commands["restart"] = [](Invoke& call) {
    call.resolve(nullptr);
    call.app().restart();
  };
  p.commands["exit"] = [](Invoke& call) {
    const json::Value* code = call.arg("code");
    int c = code && code->kind() == json::Value::Kind::Uint && code->as_uint() <= 255
                ? static_cast<int>(code->as_uint())
                : 0;
    call.resolve(nullptr);
    call.app().exit(c);
  };
  return p;
}

}  // namespace platform::plugins
