#pragma once
// The resolved command permissions of the windows, and the one place that
// decides whether a page may run a command. The table is built once with the
// configuration and only read afterwards, so lookups hand out pointers into it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.hpp"
#include "platform/result.hpp"

namespace platform {

// The command through which a page pulls data that a plug-in streams to it
// (download progress and the like). It carries no authority of its own, so it
// is open to every page.
inline constexpr std::string_view kFetchChannelDataCommand = "plugin:__platform|fetch_channel_data";

// A window or web-view label pattern: `*` stands for any run of characters and
// every other character for itself, matched case-sensitively against the whole
// label. The labels the shell grants are plain names, so nothing more is needed.
class LabelPattern {
 public:
  explicit LabelPattern(std::string text) : text_(std::move(text)) {}

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

  friend bool operator==(const LabelPattern&, const LabelPattern&) = default;

 private:
  std::string text_;
};

// Whole-text, case-sensitive match where `*` stands for any run of characters,
// "/" included; every other character stands for itself.
bool url_pattern_matches(std::string_view pattern, std::string_view url);

enum class OriginKind { Local, Remote };

// Where the calling page came from: the application's own assets, or an address.
struct PageOrigin {
  OriginKind kind = OriginKind::Local;
  std::string url;  // the page's address; empty for a local page
  // Which of its web view's documents made the call, as the backend numbers
  // them (0: the backend does not tell them apart). What the page listens to
  // goes to that document and never to one that replaced it.
  std::uint64_t document = 0;

  static PageOrigin local(std::uint64_t document = 0) { return {OriginKind::Local, {}, document}; }
  static PageOrigin remote(std::string url) { return {OriginKind::Remote, std::move(url)}; }
};

// Which pages a grant covers.
struct OriginPattern {
  OriginKind kind = OriginKind::Local;
  std::string url_pattern;  // matched by url_pattern_matches; empty for local

  static OriginPattern local() { return {}; }
  static OriginPattern remote(std::string pattern) {
    return {OriginKind::Remote, std::move(pattern)};
  }
  bool matches(const PageOrigin& page) const;
};

struct CommandGrant {
  OriginPattern origin;
  std::vector<LabelPattern> window_labels;
  std::vector<LabelPattern> webview_labels;
  std::optional<std::uint64_t> scope_key;
};

struct ScopeRules {
  std::vector<json::Value> allow;
  std::vector<json::Value> deny;
};

// Keyed by "plugin:<plug-in>|<command>", compared byte for byte.
using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct WindowPermissions {
  CommandGrants allowed;
  CommandGrants denied;
  std::map<std::uint64_t, ScopeRules> command_scopes;
  std::map<std::string, ScopeRules, std::less<>> plugin_scopes;
};

// The grants under `key` that cover the calling page, or none: a page may run
// the command only when this is non-empty. A denied entry covering the page's
// origin refuses the command whatever `allowed` holds.
std::vector<const CommandGrant*> check_command_access(const WindowPermissions& table,
                                                      std::string_view key,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const PageOrigin& origin);
std::vector<const CommandGrant*> check_command_access(WindowPermissions&&, std::string_view,
                                                      std::string_view, std::string_view,
                                                      const PageOrigin&) = delete;

struct InvokeAccess {
  enum class Kind { Exempt, Allowed, Refused };
  Kind kind = Kind::Refused;
  std::vector<const CommandGrant*> grants;  // Allowed: the grants for the scope lookups
  std::string error;                        // Refused: the page's error text

  bool permitted() const { return kind != Kind::Refused; }
};

// Whether one page invocation may run. The shell's own commands (no "plugin:"
// prefix) are exempt for local pages and so is the fetch-channel command for
// any page; everything else needs a grant, so remote pages get nothing else.
InvokeAccess decide_invocation(const WindowPermissions& table, std::string_view command,
                               std::string_view window_label, std::string_view webview_label,
                               const PageOrigin& origin);
InvokeAccess decide_invocation(WindowPermissions&&, std::string_view, std::string_view,
                               std::string_view, const PageOrigin&) = delete;

// The rules a scoped command sees: its plug-in's entry of plugin_scopes and the
// command_scopes entries of the grants it was allowed through.
ScopeRules command_scope(const WindowPermissions& table, std::string_view command,
                         const std::vector<const CommandGrant*>& grants);

// Deny patterns first, then allow; each pattern is the "url" member of a rule,
// and a rule without a text "url" counts for nothing.
bool url_in_scope(const ScopeRules& rules, std::string_view url);

// The opener's check before opening `url`; the error names the URL.
Status check_open_url(const ScopeRules& rules, std::string_view url);

}  // namespace platform
