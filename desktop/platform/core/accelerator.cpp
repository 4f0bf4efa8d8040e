/*
 * Turns accelerator text such as "Ctrl+Shift+A" into a set of modifier bits and one canonical key
 * name. parse_accelerator peels '+'-separated tokens off the front, looks each up in kModifiers
 * case-insensitively and ORs in its bit; once no separator is left, parse_key names the remaining
 * token. Errors quote the whole original text.
 */
#include "platform/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace platform {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Matched against the lower-cased token, so every alias is written in lower case; several aliases
// share one bit, e.g. "cmdorctrl" gives Control while "cmd" gives Super.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 14> kModifiers{{
    {"shift", modifier::kShift},
    {"ctrl", modifier::kControl},
    {"control", modifier::kControl},
    {"cmdorctrl", modifier::kControl},
    {"commandorcontrol", modifier::kControl},
    {"cmdorcontrol", modifier::kControl},
    {"commandorctrl", modifier::kControl},
    {"alt", modifier::kAlt},
    {"option", modifier::kAlt},
    {"altgr", modifier::kAlt},
    {"super", modifier::kSuper},
    {"meta", modifier::kSuper},
    {"cmd", modifier::kSuper},
    {"command", modifier::kSuper},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kNamedKeys{{
    {"space", "Space"},       {"enter", "Enter"},       {"return", "Enter"},
    {"tab", "Tab"},           {"escape", "Escape"},     {"esc", "Escape"},
    {"backspace", "Backspace"}, {"delete", "Delete"},   {"insert", "Insert"},
    {"home", "Home"},         {"end", "End"},           {"pageup", "PageUp"},
    {"pagedown", "PageDown"}, {"up", "Up"},             {"down", "Down"},
    {"left", "Left"},         {"right", "Right"},       {"plus", "Plus"},
    {"minus", "-"},
}};

constexpr std::string_view kPunctuation = ",./\\;'[]-=`";

// Single characters come first: "a" gives "A", and digits and kPunctuation stay as they are;
// longer tokens are matched as named keys, then as F1 to F24.
Result<std::string> parse_key(std::string_view token) {
  if (token == "+") return std::string("Plus");
  if (token.size() == 1) {
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (std::isdigit(c) || kPunctuation.find(static_cast<char>(c)) != std::string_view::npos)
      return std::string(token);
  }
  std::string name = lower(token);
  for (const auto& [alias, canonical] : kNamedKeys)
    if (name == alias) return std::string(canonical);
  // Trace "f25": n becomes 2, then 25, and fails the range test; "f250" stops at the "0" because n
  // is already past 24; "f01" is refused by the leading-zero test.
  if (name.size() >= 2 && name[0] == 'f') {
    constexpr int kLastFunctionKey = 24;
    int n = 0;
    for (char c : name.substr(1)) {
      // Past the last function key the number can only grow: stop before it overflows.
      if (!std::isdigit(static_cast<unsigned char>(c)) || n > kLastFunctionKey)
        return error("unknown key `" + std::string(token) + "`");
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= kLastFunctionKey && name[1] != '0') return "F" + std::to_string(n);
  }
  return error("unknown key `" + std::string(token) + "`");
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  // Kept whole because text is narrowed token by token below.
  const std::string original(text);
  if (text.empty()) return error("empty accelerator");
  Accelerator acc;
  while (true) {
    // A "+" right after a separator, or at the very start, is the key itself.
    std::size_t plus = text.size() > 1 ? text.find('+', 1) : std::string_view::npos;
    if (plus == std::string_view::npos) {
      auto key = parse_key(text);
      if (!key) return error("invalid accelerator `" + original + "`: " + key.error());
      acc.key = *key;
      return acc;
    }
    std::string token = lower(text.substr(0, plus));
    auto it = std::find_if(kModifiers.begin(), kModifiers.end(),
                           [&](const auto& m) { return m.first == token; });
    if (it == kModifiers.end())
      return error("invalid accelerator `" + original + "`: unknown modifier `" +
                   std::string(text.substr(0, plus)) + "`");
    // ORing makes a repeated modifier harmless: "Ctrl+Control+A" equals "Ctrl+A".
    acc.modifiers |= it->second;
    text = text.substr(plus + 1);
    // Text ending in a separator, as in "Ctrl+", leaves nothing for the key.
    if (text.empty()) return error("invalid accelerator `" + original + "`: no key");
  }
}

}  // namespace platform
