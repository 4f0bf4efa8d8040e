#include "lib/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "client_assets.hpp"
#include "config/shell_config.hpp"
#include "lib/commands.hpp"
#include "lib/setup.hpp"
#include "lib/windows.hpp"
#include "platform/builder.hpp"
#include "platform/defaults.hpp"
#include "platform/plugins.hpp"

namespace larkspin {

namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// Everything the window-state plug-in can keep but visibility: "main" always starts shown.
namespace state = platform::plugins::window_state_flags;
constexpr std::uint32_t kKeptWindowState =
    state::kSize | state::kPosition | state::kMaximized | state::kDecorations | state::kFullscreen;
static_assert(kKeptWindowState == 0x37);

struct ConfigJob {
  std::optional<platform::ShellConfig> config;
};

void* build_config(void* arg) {
  static_cast<ConfigJob*>(arg)->config = config::generated_context(client_assets());
  return nullptr;
}

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(EXIT_FAILURE);
}

// The configuration is built on a thread with a large stack of its own while
// the main thread waits.
platform::ShellConfig build_config_on_thread() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kConfigThreadStack) != 0 ||
      pthread_create(&thread, &attr, build_config, &job) != 0)
    fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.config) fatal("unable to build the configuration");
  return std::move(*job.config);
}

}  // namespace

void register_spelling_defaults() {
  platform::SpellCheckerSettings system = platform::system_spell_checker();
  platform::register_defaults({
      {"WebContinuousSpellCheckingEnabled", true},
      {"WebAutomaticSpellingCorrectionEnabled", system.automatic_spelling_correction},
      {"WebAutomaticTextReplacementEnabled", system.automatic_text_replacement},
  });
}

void on_run_event(const platform::App& app, platform::RunEvent& event) {
  if (auto* exit = std::get_if<platform::RunEvent::ExitRequested>(&event.kind)) {
    // The last window closing asks to exit without a code: the shell lives on in the tray.
    if (!exit->code) event.prevent_exit();
    return;
  }
  if (auto* reopen = std::get_if<platform::RunEvent::Reopen>(&event.kind)) {
    if (!reopen->has_visible_windows) show_main_window(app);
  }
}

void hide_main_on_close(const platform::Window& window, platform::WindowEvent& event) {
  if (std::holds_alternative<platform::WindowEvent::CloseRequested>(event.kind) &&
      window.label() == kMainLabel) {
    event.prevent_close();
    (void)window.hide();
  }
}

void on_second_instance(const platform::App& app, std::vector<std::string> /*args*/,
                        std::string /*cwd*/) {
  show_main_window(app);
}

void add_plugins(platform::Builder& builder) {
  builder.plugin(platform::plugins::single_instance(on_second_instance))
      .plugin(platform::plugins::deep_link())
      .plugin(platform::plugins::window_state({
          .denylist = {kQuickLabel},
          .flags = kKeptWindowState,
          .filename = ".window-state.json",
      }))
      .plugin(platform::plugins::notification())
      .plugin(platform::plugins::opener())
      .plugin(platform::plugins::process());
}

void install_handlers(platform::Builder& builder) {
  builder.invoke_handler(handle_invoke);
  builder.on_window_event(hide_main_on_close);
  builder.setup(setup_app);
}

void run() {
  register_spelling_defaults();

  platform::Builder builder;
  add_plugins(builder);
  install_handlers(builder);

  platform::ShellConfig config = build_config_on_thread();

  auto app = builder.build(std::move(config));
  if (!app) fatal("error while building the app: " + app.error());

  const int code = app->run(on_run_event);
  // A build that started before the loop ended has been told so; its thread
  // is let finish before the process tears down what it uses.
  wait_for_window_builds();
  std::exit(code);
}

}  // namespace larkspin
