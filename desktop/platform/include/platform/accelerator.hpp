#pragma once
// Keyboard accelerators as text: modifiers joined with "+" in front of the key,
// e.g. "Alt+CmdOrCtrl+N". "CmdOrCtrl" is Control here; "Alt" is Alt.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

namespace modifier {
inline constexpr std::uint32_t kShift = 1;
inline constexpr std::uint32_t kControl = 2;
inline constexpr std::uint32_t kAlt = 4;
inline constexpr std::uint32_t kSuper = 8;
}  // namespace modifier

struct Accelerator {
  std::uint32_t modifiers = 0;
  // Canonical key name: "A"–"Z", "0"–"9", "F1"–"F24", a punctuation character
  // such as "," or "\", or a named key ("Space", "Enter", "Tab", "Escape",
  // "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
  // "Up", "Down", "Left", "Right", "Plus").
  std::string key;
};

Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace platform
