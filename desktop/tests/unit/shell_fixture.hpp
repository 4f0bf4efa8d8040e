#pragma once
// An application built from the shell's real configuration on the recording
// backend, for testing the shell's handlers without a display.

#include <gtest/gtest.h>

#include <memory>

#include "client_assets.hpp"
#include "config/shell_config.hpp"
#include "lib/commands.hpp"
#include "lib/run.hpp"
#include "lib/setup.hpp"
#include "lib/windows.hpp"
#include "mock/mock_backend.hpp"
#include "platform/builder.hpp"

namespace larkspin::testing {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<platform::mock::MockBackend>();
    mock = backend.get();
    platform::Builder builder(std::move(backend));
    add_plugins(builder);
    install_handlers(builder);
    auto built = builder.build(config::generated_context(client_assets()));
    ASSERT_TRUE(built.ok()) << built.error();
    app.emplace(*built);
    app->core().set_run_handler(on_run_event);
  }

  // Window-building threads outlive the call that started them: a test ends
  // once they have, as the shell does before it exits.
  void TearDown() override { wait_for_window_builds(); }

  platform::mock::Reply call(const std::string& label, const std::string& command,
                             platform::json::Value args = platform::json::Object{},
                             platform::PageOrigin origin = platform::PageOrigin::local()) {
    return mock->simulate_page_call(label, command, std::move(args), std::move(origin));
  }

  platform::mock::MockBackend* mock = nullptr;
  std::optional<platform::App> app;
};

}  // namespace larkspin::testing
