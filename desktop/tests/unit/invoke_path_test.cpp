// Page calls through the same path the windowed backend uses: the access
// decision, then the shell's handler or a plug-in command.

#include <gtest/gtest.h>

#include "lib/windows.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using platform::PageOrigin;
using platform::json::Object;
using platform::json::Value;
using InvokePathTest = ShellTest;

// Remote origin shared by several tests; every call made from it below is expected to be refused,
// whatever the command or window.
const PageOrigin kRemote = PageOrigin::remote("http://127.0.0.1:8000/evil.html");

// Each case calls one command from a window label under an origin and states whether the call goes
// through. Both windows are created first, and ASSERT stops the test if either fails, since every
// case names one of them by label.
TEST_F(InvokePathTest, WhoMayCallWhat) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  struct Case {
    const char* label;
    const char* command;
    PageOrigin origin;
    bool ok;
  };
  // Origin and command are judged separately: start_dragging passes from a local page in "quick"
  // but not from kRemote. Meanwhile set_title, process exit and global-shortcut register are
  // refused even to local pages, so only some plug-in commands are open.
  const Case cases[] = {
      {"main", "hide_quick_capture", PageOrigin::local(), true},
      {"quick", "hide_quick_capture", PageOrigin::local(), true},
      {"main", "plugin:window|show", PageOrigin::local(), true},
      {"quick", "plugin:window|hide", PageOrigin::local(), true},
      {"quick", "plugin:window|is_fullscreen", PageOrigin::local(), true},
      {"quick", "plugin:window|start_dragging", PageOrigin::local(), true},
      {"quick", "plugin:window|start_dragging", kRemote, false},
      {"main", "plugin:window|set_title", PageOrigin::local(), false},
      {"main", "plugin:process|exit", PageOrigin::local(), false},
      {"main", "plugin:global-shortcut|register", PageOrigin::local(), false},
      {"main", "hide_quick_capture", kRemote, false},
      {"main", "plugin:window|show", kRemote, false},
      {"quick", "show_main_window", kRemote, false},
  };
  for (const Case& c : cases) {
    auto reply = call(c.label, c.command, Object{}, c.origin);
    // The reply body is printed on a mismatch, so a failure shows what the handler or the refusal
    // said.
    EXPECT_EQ(reply.ok, c.ok) << c.label << " " << c.command << ": " << reply.body;
    // A refusal must name the command it refused; for example, the body for "plugin:process|exit"
    // contains that exact string.
    if (!c.ok) {
      EXPECT_NE(reply.body.find(c.command), std::string::npos) << reply.body;
    }
  }
}

// The drag command carries no label, so it must act on the calling window.
TEST_F(InvokePathTest, DragRegionMovesTheCallersOwnWindow) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  // Window creation may record backend calls; clearing them lets the check below see only what the
  // drag did.
  mock->clear_calls();
  EXPECT_TRUE(call("quick", "plugin:window|start_dragging", Object{}).ok);
  // Exactly one backend call, naming the caller "quick".
  EXPECT_EQ(mock->calls(), std::vector<std::string>{"start_dragging quick"});
}

// A refused handler leaves no trace: no backend call is recorded, and the quick-capture window,
// visible after it is built, stays visible.
TEST_F(InvokePathTest, RefusedCommandDoesNotRun) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  mock->clear_calls();
  auto reply = call("quick", "hide_quick_capture", Object{}, kRemote);
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(mock->calls().empty());
  EXPECT_TRUE(mock->window("quick")->visible);
}

// Names match whole: a NUL or a lone surrogate (kept in its three-byte form)
// never leaves a shorter command to run.
TEST_F(InvokePathTest, UnknownNamesAreNotFoundAsSent) {
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  // Names holding a NUL are built with an explicit length, since a plain literal would end at the
  // NUL. hide_quick_capture is 18 bytes, so 19 stops just after the NUL and 20 adds the 'x'.
  // plugin:window|hide is also 18 bytes.
  const std::string names[] = {
      "Hide_Quick_Capture",
      "nope",
      "plugin:window|",
      std::string("hide_quick_capture\0x", 20),
      std::string("hide_quick_capture\0", 19),
      "hide_quick_capture\xED\xA0\x80",
      "\xED\xBF\xBFhide_quick_capture",
      "hide_quick_capture ",
      std::string("plugin:window|hide\0", 19),
      "plugin:window|hide\xED\xA0\x80",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto reply = call("quick", name);
    EXPECT_FALSE(reply.ok);
    // Plug-in names are judged by the access decision and come back "not allowed". Any other name
    // reaches the command lookup, whose reply repeats the name byte for byte, NUL and surrogate
    // bytes included, which is why the whole body is compared.
    if (name.starts_with("plugin:")) {
      EXPECT_NE(reply.body.find("not allowed"), std::string::npos) << reply.body;
    } else {
      EXPECT_EQ(reply.body, "Command " + name + " not found");
    }
  }
  // None of the near-miss names ran hide_quick_capture or plugin:window|hide.
  EXPECT_TRUE(mock->window("quick")->visible);
}

TEST_F(InvokePathTest, WindowCommandsActOnTheCallersWindowOrTheNamedOne) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  // Without a "label" argument, hide acts on the caller, so only quick is hidden.
  EXPECT_TRUE(call("quick", "plugin:window|hide").ok);
  EXPECT_FALSE(mock->window("quick")->visible);
  EXPECT_TRUE(mock->window("main")->visible);
  // A "label" argument points the same command at another window, here from quick at main.
  EXPECT_TRUE(call("quick", "plugin:window|hide", Object{{"label", "main"}}).ok);
  EXPECT_FALSE(mock->window("main")->visible);
  auto focused = call("main", "plugin:window|is_focused");
  EXPECT_TRUE(focused.ok);
  // The result comes back as JSON text in the body; here the mock's main window reports that it is
  // not focused.
  EXPECT_EQ(focused.body, "false");
}

TEST_F(InvokePathTest, OpenerOpensOnlyAllowedSchemes) {
  struct Case {
    const char* url;
    bool opened;
  };
  // Scheme matching respects case: "https" opens while "HTTPS" is refused, and file and javascript
  // URLs are refused outright.
  for (const Case& c : {Case{"https://example.com/a", true}, Case{"http://example.com", true},
                        Case{"mailto:a@example.com", true}, Case{"tel:+123", true},
                        Case{"file:///etc/passwd", false}, Case{"HTTPS://example.com", false},
                        Case{"javascript:alert(1)", false}}) {
    // opened() grows across the loop, so each case counts only what its own call added: 1 when
    // allowed, 0 when refused.
    auto before = mock->desktop_services().opened().size();
    auto reply = call("main", "plugin:opener|open_url", Object{{"url", c.url}});
    EXPECT_EQ(reply.ok, c.opened) << c.url << ": " << reply.body;
    EXPECT_EQ(mock->desktop_services().opened().size() - before, c.opened ? 1u : 0u) << c.url;
    if (!c.opened) {
      // A refusal names the URL it refused.
      EXPECT_NE(reply.body.find(c.url), std::string::npos);
    }
  }
}

TEST_F(InvokePathTest, EventsReachListenersOfTheTargetWindowOnly) {
  ASSERT_TRUE(create_main_window(*app).ok());
  ASSERT_TRUE(build_quick_capture_window(*app).ok());
  // The reply body of a listen holds the id that is later passed back as eventId to unlisten, so
  // it is kept.
  auto listened = call("main", "plugin:event|listen", Object{{"event", "menu-command"}, {"handler", 7}});
  ASSERT_TRUE(listened.ok) << listened.body;
  ASSERT_TRUE(call("quick", "plugin:event|listen", Object{{"event", "menu-command"}, {"handler", 9}}).ok);

  ASSERT_TRUE(app->emit_to("main", "menu-command", Value("nav.today")).ok());
  auto deliveries = mock->deliveries();
  // One delivery only: emit_to "main" reached handler 7 and left quick's handler 9 alone.
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].first, "main");
  EXPECT_EQ(deliveries[0].second.handler, 7u);
  // The payload travels as JSON text, so the string arrives with its quotes.
  EXPECT_EQ(deliveries[0].second.payload_json, "\"nav.today\"");

  // A page-to-page event to the main window, as the quick-capture page sends "open-path".
  ASSERT_TRUE(call("main", "plugin:event|listen", Object{{"event", "open-path"}, {"handler", 8}}).ok);
  ASSERT_TRUE(call("quick", "plugin:event|emit_to",
                   Object{{"target", "main"}, {"event", "open-path"}, {"payload", "/w/1/p/2"}}).ok);
  // back() is the newest delivery, the one the emit_to from quick produced.
  EXPECT_EQ(mock->deliveries().back().second.handler, 8u);

  // Unlisten stops delivery; so does the page going away.
  ASSERT_TRUE(call("main", "plugin:event|unlisten",
                   Object{{"event", "menu-command"}, {"eventId", Value(static_cast<std::uint64_t>(std::stoull(listened.body)))}}).ok);
  // Unloading the page drops the open-path listener that unlisten left in place.
  app->core().page_unloaded("main");
  std::size_t before = mock->deliveries().size();
  ASSERT_TRUE(app->emit_to("main", "menu-command", Value("nav.today")).ok());
  ASSERT_TRUE(app->emit_to("main", "open-path", Value("/x")).ok());
  // Both emits still succeed with nobody listening, yet deliver nothing.
  EXPECT_EQ(mock->deliveries().size(), before);
}

// An event goes to the document that listened, which the backend checks
// again as it hands the event over.
TEST_F(InvokePathTest, EventsCarryTheDocumentThatListened) {
  ASSERT_TRUE(create_main_window(*app).ok());
  const Object listen{{"event", "menu-command"}, {"handler", 1}};
  ASSERT_TRUE(call("main", "plugin:event|listen", listen, PageOrigin::local(41)).ok);
  ASSERT_TRUE(app->emit_to("main", "menu-command", Value("a")).ok());
  // The unload drops document 41's listener, so the second emit reaches only document 42's and the
  // count stays at two.
  app->core().page_unloaded("main");
  ASSERT_TRUE(call("main", "plugin:event|listen", listen, PageOrigin::local(42)).ok);
  ASSERT_TRUE(app->emit_to("main", "menu-command", Value("b")).ok());
  auto deliveries = mock->deliveries();
  ASSERT_EQ(deliveries.size(), 2u);
  // Each delivery names the document that registered it: 41 before the unload and 42 after.
  EXPECT_EQ(deliveries[0].second.document, 41u);
  EXPECT_EQ(deliveries[1].second.document, 42u);
  EXPECT_EQ(deliveries[1].second.payload_json, "\"b\"");
}

TEST_F(InvokePathTest, RemotePagesCannotListen) {
  ASSERT_TRUE(create_main_window(*app).ok());
  auto reply = call("main", "plugin:event|listen", Object{{"event", "menu-command"}, {"handler", 1}}, kRemote);
  EXPECT_FALSE(reply.ok);
  // Emitting still succeeds; with the listen refused, there is no one to deliver to.
  ASSERT_TRUE(app->emit_to("main", "menu-command", Value("x")).ok());
  EXPECT_TRUE(mock->deliveries().empty());
}

TEST_F(InvokePathTest, EventNamesAreChecked) {
  ASSERT_TRUE(create_main_window(*app).ok());
  // A space makes a name invalid, both when a page listens and when the shell emits.
  EXPECT_FALSE(call("main", "plugin:event|listen", Object{{"event", "bad name"}, {"handler", 1}}).ok);
  EXPECT_FALSE(app->emit_to("main", "bad name", Value()).ok());
  // Letters, digits, '-', '/', ':' and '_' are all accepted together in one name.
  EXPECT_TRUE(app->emit_to("main", "a-b/c:d_e9", Value()).ok());
}

}  // namespace
}  // namespace larkspin::testing
