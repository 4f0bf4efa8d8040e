/*
 * Decides whether a page may call a command and what URL scope a permitted call has. A table maps
 * each command to denied and allowed grants. A denial matches by page origin alone, while an
 * allowed grant must match the origin and either the webview or the window label. Plain commands
 * from local pages and the channel fetch command skip the table. The scope gathers the plugin-wide
 * rules and the rules under each matching grant's scope key.
 */
#include "platform/permissions.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const LabelPattern& p) { return p.matches(label); });
}

// Command names and URLs come from the page; an error must stay on one line.
void append_one_line(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes and DEL become \xNN, so a newline is written as "\x0a".
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

std::string not_allowed(std::string_view command, std::string_view window_label,
                        std::string_view webview_label, const PageOrigin& origin) {
  std::string text;
  append_one_line(text, command);
  text += " not allowed on window \"";
  append_one_line(text, window_label);
  text += "\", webview \"";
  append_one_line(text, webview_label);
  text += origin.kind == OriginKind::Local ? "\", local page" : "\", remote page";
  return text;
}

bool rule_matches(const json::Value& rule, std::string_view url) {
  const json::Value* pattern = rule.find("url");
  // A rule without a string "url" field never matches.
  return pattern != nullptr && pattern->is_string() &&
         url_pattern_matches(pattern->as_string(), url);
}

void append_rules(ScopeRules& into, const ScopeRules& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

}  // namespace

bool OriginPattern::matches(const PageOrigin& page) const {
  if (kind != page.kind) return false;
  // A local pattern matches any local page, while a remote pattern must also match the page URL.
  return kind == OriginKind::Local || url_pattern_matches(url_pattern, page.url);
}

std::vector<const CommandGrant*> check_command_access(const WindowPermissions& table,
                                                      std::string_view key,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const PageOrigin& origin) {
  // A denial is by origin alone: it is meant to close a command for a kind of
  // page whichever window shows it.
  if (auto denied = table.denied.find(key); denied != table.denied.end()) {
    // One matching denial outweighs any number of allowing grants.
    for (const CommandGrant& grant : denied->second)
      if (grant.origin.matches(origin)) return {};
  }

  std::vector<const CommandGrant*> matching;
  auto allowed = table.allowed.find(key);
  if (allowed == table.allowed.end()) return matching;
  for (const CommandGrant& grant : allowed->second) {
    if (!grant.origin.matches(origin)) continue;
    // A match on either label list is enough for the grant to count.
    if (any_matches(grant.webview_labels, webview_label) ||
        any_matches(grant.window_labels, window_label))
      matching.push_back(&grant);
  }
  return matching;
}

InvokeAccess decide_invocation(const WindowPermissions& table, std::string_view command,
                               std::string_view window_label, std::string_view webview_label,
                               const PageOrigin& origin) {
  InvokeAccess access;
  const bool shell_command = !command.starts_with(kPluginPrefix);
  // The fetch command is exempt for every origin; fetch itself finds channels by the caller's
  // webview label.
  if ((shell_command && origin.kind == OriginKind::Local) || command == kFetchChannelDataCommand) {
    access.kind = InvokeAccess::Kind::Exempt;
    return access;
  }
  access.grants = check_command_access(table, command, window_label, webview_label, origin);
  if (access.grants.empty()) {
    access.error = not_allowed(command, window_label, webview_label, origin);
  } else {
    access.kind = InvokeAccess::Kind::Allowed;
  }
  return access;
}

ScopeRules command_scope(const WindowPermissions& table, std::string_view command,
                         const std::vector<const CommandGrant*>& grants) {
  ScopeRules rules;
  if (command.starts_with(kPluginPrefix)) {
    std::string_view rest = command.substr(kPluginPrefix.size());
    // For "plugin:opener|open_url" the plugin is "opener"; with no bar, the whole rest is taken as
    // the plugin name.
    std::string_view plugin = rest.substr(0, rest.find('|'));
    if (auto entry = table.plugin_scopes.find(plugin); entry != table.plugin_scopes.end())
      append_rules(rules, entry->second);
  }
  for (const CommandGrant* grant : grants) {
    if (!grant->scope_key) continue;
    if (auto entry = table.command_scopes.find(*grant->scope_key);
        entry != table.command_scopes.end())
      append_rules(rules, entry->second);
  }
  return rules;
}

bool url_in_scope(const ScopeRules& rules, std::string_view url) {
  auto matches = [&](const json::Value& rule) { return rule_matches(rule, url); };
  // Deny rules win over allow rules, and empty rules admit no URL.
  if (std::any_of(rules.deny.begin(), rules.deny.end(), matches)) return false;
  return std::any_of(rules.allow.begin(), rules.allow.end(), matches);
}

Status check_open_url(const ScopeRules& rules, std::string_view url) {
  if (url_in_scope(rules, url)) return {};
  std::string text = "Not allowed to open url ";
  append_one_line(text, url);
  return error(std::move(text));
}

}  // namespace platform
