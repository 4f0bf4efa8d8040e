/*
 * Turns an accelerator's canonical key name and modifier bits into GDK's key symbol and modifier
 * mask. keyval_for tries single letters and digits by offsets into GDK's consecutive key symbols,
 * then function keys, then the named-key table, and answers 0 for anything else. gdk_modifiers ORs
 * in one GDK mask for each bit that is set.
 */
#include "gtk/keys.hpp"

#include <string_view>
#include <utility>

#include "platform/accelerator.hpp"

namespace platform::gtk {

namespace {

// Names that no arithmetic covers, searched in order until the first match.
constexpr std::pair<std::string_view, guint> kKeys[] = {
    {",", GDK_KEY_comma},       {".", GDK_KEY_period},          {"/", GDK_KEY_slash},
    {"\\", GDK_KEY_backslash},  {";", GDK_KEY_semicolon},       {"'", GDK_KEY_apostrophe},
    {"[", GDK_KEY_bracketleft}, {"]", GDK_KEY_bracketright},    {"-", GDK_KEY_minus},
    {"=", GDK_KEY_equal},       {"`", GDK_KEY_grave},           {"Plus", GDK_KEY_plus},
    {"Space", GDK_KEY_space},   {"Enter", GDK_KEY_Return},      {"Tab", GDK_KEY_Tab},
    {"Escape", GDK_KEY_Escape}, {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
    {"Insert", GDK_KEY_Insert}, {"Home", GDK_KEY_Home},         {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down}, {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},     {"Left", GDK_KEY_Left},         {"Right", GDK_KEY_Right},
};

}  // namespace

guint keyval_for(const std::string& key) {
  // "C" gives GDK_KEY_a + 2, which is the lower-case c.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return GDK_KEY_a + (key[0] - 'A');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return GDK_KEY_0 + (key[0] - '0');
  // The parser only lets F1 to F24 through.
  if (key.size() >= 2 && key[0] == 'F') return GDK_KEY_F1 + (std::stoul(key.substr(1)) - 1);
  for (const auto& [name, keyval] : kKeys)
    if (name == key) return keyval;
  // Callers take 0 to mean no key and skip the accelerator.
  return 0;
}

GdkModifierType gdk_modifiers(std::uint32_t m) {
  int out = 0;
  if (m & modifier::kShift) out |= GDK_SHIFT_MASK;
  if (m & modifier::kControl) out |= GDK_CONTROL_MASK;
  // Alt is GDK's MOD1 mask.
  if (m & modifier::kAlt) out |= GDK_MOD1_MASK;
  if (m & modifier::kSuper) out |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(out);
}

}  // namespace platform::gtk
