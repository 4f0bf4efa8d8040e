#pragma once
// A small user-defaults store: the registration domain holds the values an
// application registers at start, used wherever nothing more specific is set.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.hpp"

namespace platform {

struct SpellCheckerSettings {
  bool automatic_spelling_correction = false;
  bool automatic_text_replacement = false;
};

// The desktop's current spell-checker settings (defined by the linked backend).
SpellCheckerSettings system_spell_checker();

// Registers the pairs together, in their order; a later registration of a key wins.
void register_defaults(const std::vector<std::pair<std::string, json::Value>>& defaults);
std::optional<json::Value> registered_default(std::string_view key);

}  // namespace platform
