/*
 * Checks the shell's window permission table and the matching rules that decide page calls. Label
 * and URL patterns are tested on their own first. Then the table from the config is rendered as
 * one text line per grant and per scope rule and compared with a fixture file. decide_invocation,
 * check_command_access, command_scope and url_in_scope are then driven with local and remote page
 * origins. A hand-built demo table covers denials, remote grants, web-view labels and per-grant
 * scopes. The shell table is built once and shared by every test that reads it.
 */
#include "config/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/permissions.hpp"

namespace {

using platform::CommandGrant;
using platform::InvokeAccess;
using platform::LabelPattern;
using platform::OriginKind;
using platform::PageOrigin;
using platform::ScopeRules;
using platform::WindowPermissions;
namespace json = platform::json;

// Built on the first call and kept in a function-local static, so every test reads the same
// instance and the config is turned into a table only once.
const WindowPermissions& shell_table() {
  static const WindowPermissions table = larkspin::config::window_permissions();
  return table;
}

// LabelPattern is constructed from a std::string, so the view is copied into one.
LabelPattern pattern(std::string_view text) { return LabelPattern(std::string(text)); }

// Wraps a URL in the object form {"url": ...} that scope allow and deny lists hold. demo_table and
// the opener test compare against values made this way.
json::Value url_rule(std::string_view url) {
  return json::Value(json::Object{{"url", json::Value(url)}});
}

// Only '*' matches a run of characters, including an empty one. '?' and brackets are literal, and
// case and trailing spaces count. The whole label must be used up, so "a*b" fails on "abc" because
// the trailing c is left over. "a**b" behaves like "a*b". A multi-byte prefix such as é still
// matches as a plain prefix.
TEST(LabelPattern, OnlyStarIsAWildcard) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main ", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything/at:all", true},
      {"ma*", "main", true},
      {"*n", "main", true},
      {"*n", "mains", false},
      {"a*b", "ab", true},
      {"a*b", "abc", false},
      {"*a*b", "xaxxbab", true},
      {"a**b", "axb", true},
      {"m?in", "main", false},
      {"m?in", "m?in", true},
      {"[mq]*", "quick", false},
      {"é*", "équipe", true},
  };
  // The message names the pattern and label, so a failing row can be told apart from the others.
  for (const Case& c : cases)
    EXPECT_EQ(LabelPattern(c.pattern).matches(c.label), c.matches)
        << c.pattern << " vs " << c.label;
}

TEST(UrlPattern, OnlyStarIsAWildcard) {
  struct Case {
    const char* pattern;
    const char* url;
    bool matches;
  };
  const Case cases[] = {
      {"https://*", "https://example.com/a/b?c", true},
      {"https://*", "https://", true},
      {"https://*", "https:/", false},
      {"https://*", "http://example.com", false},
      {"https://*", "HTTPS://example.com", false},
      {"https://*", " https://example.com", false},
      {"mailto:*", "mailto:someone@example.com", true},
      {"*", "", true},
      {"*.example.com/*", "https://a.example.com/x/y", true},
      {"*.example.com/*", "https://a.example.org/x", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"a?c", "abc", false},
      {"a?c", "a?c", true},
      {"[a]", "a", false},
      {"[a]", "[a]", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::url_pattern_matches(c.pattern, c.url), c.matches)
        << c.pattern << " vs " << c.url;
}

// Joins patterns with commas and gives "-" for an empty list. That keeps every field of a describe
// line non-empty, so the space-separated fields stay in fixed positions.
std::string join(const std::vector<LabelPattern>& patterns) {
  std::string out;
  for (const LabelPattern& p : patterns) out += (out.empty() ? "" : ",") + p.text();
  return out.empty() ? "-" : out;
}

// The table in the fixture's words: one line per grant, then one per scope rule.
std::vector<std::string> describe(const WindowPermissions& table) {
  std::vector<std::string> lines;
  // Walks allowed, then denied, each in its own map order and each grant list in stored order. The
  // fixture's line order therefore follows both orders, and the last comparison in
  // TableIsTheGrantWrittenOut depends on that.
  for (const auto& [name, grants] :
       {std::pair{"allowed", &table.allowed}, std::pair{"denied", &table.denied}}) {
    for (const auto& [key, list] : *grants) {
      for (const CommandGrant& grant : list) {
        // A local origin prints as "local" and a remote one as "remote:" followed by its URL
        // pattern. For example, a local grant for window main with no web-view labels and no scope
        // key renders as "allowed <command> local main - -".
        const std::string origin = grant.origin.kind == OriginKind::Local
                                       ? "local"
                                       : "remote:" + grant.origin.url_pattern;
        lines.push_back(std::string(name) + " " + key + " " + origin + " " +
                        join(grant.window_labels) + " " + join(grant.webview_labels) + " " +
                        (grant.scope_key ? std::to_string(*grant.scope_key) : "-"));
      }
    }
  }
  // Each rule prints as the head, then "allow" or "deny", then the rule serialised by json::write.
  // All allow rules come before the deny rules.
  auto rules = [&](const std::string& head, const ScopeRules& scope) {
    for (const auto& rule : scope.allow) lines.push_back(head + " allow " + json::write(rule));
    for (const auto& rule : scope.deny) lines.push_back(head + " deny " + json::write(rule));
  };
  // Command scopes are keyed by the number that a grant's scope_key holds, and plugin scopes by
  // plugin name. Both kinds follow all grant lines.
  for (const auto& [key, scope] : table.command_scopes)
    rules("command-scope " + std::to_string(key), scope);
  for (const auto& [plugin, scope] : table.plugin_scopes) rules("plugin-scope " + plugin, scope);
  return lines;
}

// The path is fixed at build time through LARKSPIN_SOURCE_DIR. Blank lines and lines starting with
// '#' are dropped. A missing file gives an empty vector rather than an error, and the caller's
// size assertion catches that.
std::vector<std::string> fixture_lines(const char* name) {
  std::ifstream in(std::string(LARKSPIN_SOURCE_DIR) + "/desktop/tests/unit/fixtures/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && !line.starts_with('#')) lines.push_back(line);
  return lines;
}

// A misspelt, missing or extra command, a wrong label or origin, a stray scope:
// any difference from the grant as written out shows here, line by line.
TEST(ShellPermissions, TableIsTheGrantWrittenOut) {
  const std::vector<std::string> expected = fixture_lines("window_permissions.txt");
  // ASSERT stops the test here, so the comparisons below never run against an empty expectation.
  ASSERT_EQ(expected.size(), 131u) << "the fixture could not be read";
  const std::vector<std::string> actual = describe(shell_table());
  // Counting occurrences compares duplicated lines by how many times they appear, not just by
  // whether they are present.
  auto times = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  // First pass: each expected line must appear in the table's output exactly as often as in the
  // fixture.
  for (const auto& line : expected)
    EXPECT_EQ(times(actual, line), times(expected, line)) << "missing or repeated: " << line;
  // Second pass: catches lines the table produces that the fixture lacks entirely.
  for (const auto& line : actual)
    EXPECT_NE(times(expected, line), 0) << "not in the grant: " << line;
  // Once both passes agree on content, a failure here can only be a difference in order.
  EXPECT_EQ(actual, expected) << "same lines, other order";
  // allowed is keyed by command, so its size counts distinct command keys regardless of how many
  // grant lines each key contributes.
  EXPECT_EQ(shell_table().allowed.size(), 126u);
}

// The duplicate is kept, not merged. CoversEveryCommandTheClientCalls expects check_command_access
// to return both grants.
TEST(ShellPermissions, IsFullscreenHasTwoIdenticalGrants) {
  const auto& list = shell_table().allowed.at("plugin:window|is_fullscreen");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].origin.kind, list[1].origin.kind);
  EXPECT_EQ(list[0].window_labels, list[1].window_labels);
  EXPECT_EQ(list[0].webview_labels, list[1].webview_labels);
  EXPECT_EQ(list[0].scope_key, list[1].scope_key);
}

// The opener is the only plug-in with a scope. Vector equality compares order, so the four rules
// must appear in exactly this order.
TEST(ShellPermissions, OpenerScopeAllowsFourSchemes) {
  const auto& scopes = shell_table().plugin_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  const ScopeRules& opener = scopes.at("opener");
  const std::vector<json::Value> allow = {url_rule("mailto:*"), url_rule("tel:*"),
                                          url_rule("http://*"), url_rule("https://*")};
  EXPECT_EQ(opener.allow, allow);
  EXPECT_TRUE(opener.deny.empty());
}

// One row of DecidesPageInvocations. Its window label is also passed as the web-view label.
struct AccessCase {
  const char* command;
  const char* window;
  PageOrigin origin;
  InvokeAccess::Kind expected;
};

// Going by the checks below: Exempt is permitted with no grants and no error; Allowed carries the
// matching grants; Refused carries an error that names the command.
constexpr auto kExempt = InvokeAccess::Kind::Exempt;
constexpr auto kAllowed = InvokeAccess::Kind::Allowed;
constexpr auto kRefused = InvokeAccess::Kind::Refused;

// Covers granted commands, commands left out, near-miss spellings, unknown windows and remote
// pages. On a local page, app commands such as secure_get and the platform's fetch_channel_data
// are exempt, while any other __platform command is refused. A remote page is refused everything
// except fetch_channel_data, which stays exempt there too.
TEST(ShellPermissions, DecidesPageInvocations) {
  const PageOrigin local = PageOrigin::local();
  const PageOrigin remote = PageOrigin::remote("https://evil.example/page");
  const AccessCase cases[] = {
      {"plugin:window|show", "main", local, kAllowed},
      {"plugin:window|show", "quick", local, kAllowed},
      {"plugin:window|hide", "main", local, kAllowed},
      {"plugin:window|hide", "quick", local, kAllowed},
      {"plugin:window|is_fullscreen", "quick", local, kAllowed},
      {"plugin:window|internal_toggle_maximize", "main", local, kAllowed},
      {"plugin:window|set_title", "main", local, kRefused},
      {"plugin:window|set_size", "main", local, kRefused},
      {"plugin:window|start_dragging", "quick", local, kAllowed},
      {"plugin:window|start_dragging", "main", local, kAllowed},
      {"plugin:webview|set_webview_zoom", "main", local, kRefused},
      {"plugin:app|exit", "main", local, kRefused},
      {"plugin:process|restart", "main", local, kAllowed},
      {"plugin:process|exit", "main", local, kRefused},
      {"plugin:opener|open_url", "main", local, kAllowed},
      {"plugin:opener|open_url", "quick", local, kAllowed},
      {"plugin:opener|open_path", "main", local, kRefused},
      {"plugin:deep-link|register", "main", local, kRefused},
      {"plugin:global-shortcut|register", "main", local, kRefused},
      {"plugin:global-shortcut|unregister", "quick", local, kRefused},
      {"plugin:global-shortcut|is_registered", "main", local, kRefused},
      {"plugin:window-state|save_window_state", "main", local, kRefused},
      {"plugin:window-state|restore_state", "quick", local, kRefused},
      {"plugin:window-state|filename", "main", local, kRefused},
      // Keys compare byte for byte.
      {"plugin:Window|show", "main", local, kRefused},
      {"plugin:window|Show", "main", local, kRefused},
      {"plugin:window|show ", "main", local, kRefused},
      {"plugin:window| show", "main", local, kRefused},
      {"plugin:window |show", "main", local, kRefused},
      // Only the two shell windows are granted anything.
      {"plugin:window|show", "settings", local, kRefused},
      {"plugin:window|show", "Main", local, kRefused},
      {"plugin:window|show", "", local, kRefused},
      // Remote pages get no command at all, the shell's own included.
      {"plugin:window|show", "main", remote, kRefused},
      {"plugin:event|listen", "quick", remote, kRefused},
      {"secure_get", "main", remote, kRefused},
      {"hide_quick_capture", "quick", remote, kRefused},
      {"secure_get", "main", local, kExempt},
      {"secure_get", "quick", local, kExempt},
      {"hide_quick_capture", "quick", local, kExempt},
      {"show_main_window", "main", local, kExempt},
      {"plugin:__platform|fetch_channel_data", "main", local, kExempt},
      {"plugin:__platform|fetch_channel_data", "quick", remote, kExempt},
      {"plugin:__platform|other", "main", local, kRefused},
  };
  for (const AccessCase& c : cases) {
    // Window and web-view get the same label here, so these rows test window labels. Grants
    // limited to web-views are covered by the demo table.
    const InvokeAccess access =
        platform::decide_invocation(shell_table(), c.command, c.window, c.window, c.origin);
    SCOPED_TRACE(std::string(c.command) + " from " + c.window +
                 (c.origin.kind == OriginKind::Local ? " (local)" : " (remote)"));
    // These checks tie the kind to the rest of the result. Only Allowed carries grants, only
    // Refused carries an error, and that error must contain the command string.
    EXPECT_EQ(access.kind, c.expected);
    EXPECT_EQ(access.permitted(), c.expected != kRefused);
    EXPECT_EQ(access.grants.empty(), c.expected != kAllowed);
    EXPECT_EQ(access.error.empty(), c.expected != kRefused);
    if (c.expected == kRefused) {
      EXPECT_NE(access.error.find(c.command), std::string::npos);
    }
  }
}

// Every plug-in command the page client calls must have at least one grant from both windows on a
// local page. check_command_access returns the matching grants, so an empty list means the call
// would be refused.
TEST(ShellPermissions, CoversEveryCommandTheClientCalls) {
  const char* commands[] = {
      "window|is_focused",
      "window|is_fullscreen",
      "window|set_fullscreen",
      "window|unminimize",
      "window|show",
      "window|set_focus",
      "window|hide",
      "event|listen",
      "event|unlisten",
      "event|emit_to",
      "notification|is_permission_granted",
      "notification|request_permission",
      "notification|notify",
      "opener|open_url",
      "deep-link|get_current",
      "updater|check",
      "updater|download_and_install",
      "process|restart",
      "webview|print",
  };
  for (const char* window : {"main", "quick"}) {
    for (const char* command : commands) {
      const std::string key = std::string("plugin:") + command;
      auto grants =
          platform::check_command_access(shell_table(), key, window, window, PageOrigin::local());
      EXPECT_FALSE(grants.empty()) << key << " from " << window;
    }
  }
  // Both identical is_fullscreen grants match, so the result holds two entries, not one.
  EXPECT_EQ(platform::check_command_access(shell_table(), "plugin:window|is_fullscreen", "main",
                                           "main", PageOrigin::local())
                .size(),
            2u);
}

// A refusal has a fixed shape: the command, the quoted window and web-view labels, and the page
// kind. A command string containing a newline must not carry it into the message, so one refusal
// never reads as two log lines.
TEST(ShellPermissions, RefusalNamesCommandWindowAndOriginOnOneLine) {
  const auto& table = shell_table();
  EXPECT_EQ(platform::decide_invocation(table, "plugin:window|set_title", "main", "main",
                                        PageOrigin::local())
                .error,
            "plugin:window|set_title not allowed on window \"main\", webview \"main\", local page");
  EXPECT_EQ(platform::decide_invocation(table, "secure_get", "quick", "quick",
                                        PageOrigin::remote("https://evil.example/"))
                .error,
            "secure_get not allowed on window \"quick\", webview \"quick\", remote page");
  const std::string error = platform::decide_invocation(table, "plugin:window|show\nforged line",
                                                        "main", "main", PageOrigin::local())
                                .error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Resolves the scope the way a real call would: decide first, then pass the grants that allowed
// the call to command_scope.
TEST(ShellPermissions, OpenerOpensOnlyTheAllowedSchemes) {
  const auto& table = shell_table();
  const InvokeAccess access = platform::decide_invocation(table, "plugin:opener|open_url", "main",
                                                          "main", PageOrigin::local());
  ASSERT_EQ(access.kind, kAllowed);
  const ScopeRules scope = platform::command_scope(table, "plugin:opener|open_url", access.grants);

  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.com/docs?x=1", true},
      {"http://example.com", true},
      {"https://", true},
      {"mailto:someone@example.com", true},
      {"tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"HTTPS://example.com", false},
      {"Mailto:someone@example.com", false},
      {"https:/example.com", false},
      {" https://example.com", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"larkspin://open", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::url_in_scope(scope, c.url), c.opens) << c.url;
    // check_open_url must agree with url_in_scope on every row. It also supplies the refusal text
    // checked below.
    EXPECT_EQ(platform::check_open_url(scope, c.url).ok(), c.opens) << c.url;
  }
  const platform::Status refused = platform::check_open_url(scope, "file:///etc");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Not allowed to open url file:///etc");
}

// A table unlike the shell's, for the paths the shell's own grant never takes:
// denials, remote grants, web-view labels and command scopes.
WindowPermissions demo_table() {
  WindowPermissions table;
  CommandGrant local_main{platform::OriginPattern::local(), {pattern("main")}, {}, 7};
  CommandGrant remote_any{
      platform::OriginPattern::remote("https://ok.example/*"), {pattern("*")}, {}, std::nullopt};
  CommandGrant panel_only{platform::OriginPattern::local(), {}, {pattern("panel-*")}, std::nullopt};
  CommandGrant denied_local{
      platform::OriginPattern::local(), {pattern("nowhere")}, {}, std::nullopt};

  // run has both grants and a denial. stop is reachable from window main or any panel-* web-view.
  // open has only the local main grant.
  table.allowed["plugin:demo|run"] = {local_main, remote_any};
  table.allowed["plugin:demo|stop"] = {local_main, panel_only};
  table.allowed["plugin:demo|open"] = {local_main};
  table.denied["plugin:demo|run"] = {denied_local};

  // Scope 7 allows nothing itself and denies one URL prefix. The demo plugin scope allows https
  // URLs and holds two rules without a text url, a number and a path rule, which url_in_scope must
  // ignore.
  table.command_scopes[7] = ScopeRules{{}, {url_rule("https://ok.example/private*")}};
  table.plugin_scopes["demo"] =
      ScopeRules{{url_rule("https://*"), json::Value(json::Object{{"url", json::Value(3)}}),
                  json::Value(json::Object{{"path", json::Value("*")}})},
                 {}};
  return table;
}

// As the rows expect: the local denial on run refuses window main even though its labels name only
// nowhere. The remote grant needs its origin pattern to match. "panel-*" matches "panel-" with an
// empty star but not "panel". A window without a matching grant label or web-view label is
// refused. Local grants never serve remote pages.
TEST(Permissions, DeniedGrantsAndLabelsDecide) {
  const WindowPermissions table = demo_table();
  struct Case {
    const char* command;
    const char* window;
    const char* webview;
    PageOrigin origin;
    InvokeAccess::Kind expected;
  };
  const Case cases[] = {
      // The denial covers local pages whatever window its own labels name.
      {"plugin:demo|run", "main", "main", PageOrigin::local(), kRefused},
      {"plugin:demo|run", "other", "other", PageOrigin::remote("https://ok.example/page"),
       kAllowed},
      {"plugin:demo|run", "main", "main", PageOrigin::remote("https://bad.example/page"), kRefused},
      {"plugin:demo|open", "main", "main", PageOrigin::remote("https://ok.example/page"), kRefused},
      {"plugin:demo|stop", "main", "main", PageOrigin::local(), kAllowed},
      {"plugin:demo|stop", "side", "panel-1", PageOrigin::local(), kAllowed},
      {"plugin:demo|stop", "side", "panel-", PageOrigin::local(), kAllowed},
      {"plugin:demo|stop", "side", "panel", PageOrigin::local(), kRefused},
      {"plugin:demo|stop", "side", "side", PageOrigin::local(), kRefused},
      {"plugin:demo|stop", "main", "main", PageOrigin::remote("https://ok.example/"), kRefused},
  };
  for (const Case& c : cases) {
    const InvokeAccess access =
        platform::decide_invocation(table, c.command, c.window, c.webview, c.origin);
    EXPECT_EQ(access.kind, c.expected)
        << c.command << " from " << c.window << "/" << c.webview << " " << c.origin.url;
  }
}

// command_scope joins the plugin's own rules with the scope of each grant passed in, and a
// matching deny overrides a matching allow.
TEST(Permissions, ScopeJoinsPluginAndGrantRules) {
  const WindowPermissions table = demo_table();
  const InvokeAccess access =
      platform::decide_invocation(table, "plugin:demo|open", "main", "main", PageOrigin::local());
  ASSERT_EQ(access.kind, kAllowed);
  const ScopeRules scope = platform::command_scope(table, "plugin:demo|open", access.grants);
  // The three allows are the demo plugin's. The one deny is scope 7, reached through local_main's
  // scope key.
  EXPECT_EQ(scope.allow.size(), 3u);
  EXPECT_EQ(scope.deny.size(), 1u);
  EXPECT_TRUE(platform::url_in_scope(scope, "https://ok.example/public"));
  // Deny wins over a matching allow.
  EXPECT_FALSE(platform::url_in_scope(scope, "https://ok.example/private/x"));
  // Rules without a text "url" allow nothing.
  EXPECT_FALSE(platform::url_in_scope(scope, "3"));
  // http is outside the plugin's allow rule, which only covers https.
  EXPECT_FALSE(platform::url_in_scope(scope, "http://ok.example/"));

  // The plugin part is chosen by the command's plugin name. plugin:other has no plugin scope, so
  // only scope 7's deny remains and nothing is allowed.
  const ScopeRules other = platform::command_scope(table, "plugin:other|open", access.grants);
  EXPECT_TRUE(other.allow.empty());
  EXPECT_EQ(other.deny.size(), 1u);
  EXPECT_FALSE(platform::url_in_scope(other, "https://ok.example/public"));
}

}  // namespace
