#pragma once
// Start-up and the run loop's three small handlers that make the shell live on
// in the tray: closing "main" hides it, an exit request without a code is
// refused, and a reopen or second launch brings "main" back.

#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/builder.hpp"

namespace larkspin {

[[noreturn]] void run();

void register_spelling_defaults();
// The platform's plug-ins, in the order the shell depends on.
void add_plugins(platform::Builder& builder);
void install_handlers(platform::Builder& builder);
void on_run_event(const platform::App& app, platform::RunEvent& event);
void hide_main_on_close(const platform::Window& window, platform::WindowEvent& event);
void on_second_instance(const platform::App& app, std::vector<std::string> args, std::string cwd);

}  // namespace larkspin
