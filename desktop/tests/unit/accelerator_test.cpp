/*
 * Checks the accelerator parser from both sides. One table lists accepted strings with the
 * modifier bits and the canonical key name each must yield, and one list holds strings it must
 * refuse with an error.
 */
#include <gtest/gtest.h>

#include "platform/accelerator.hpp"

namespace platform {
namespace {

using namespace modifier;

// Modifier and key names are case-insensitive and keys come back normalised: "n" yields "N" and
// "delete" yields "Delete". A second plus after a modifier is the Plus key, so "Shift++" is Shift
// with Plus.
TEST(Accelerator, Parses) {
  struct Case {
    const char* text;
    std::uint32_t modifiers;
    const char* key;
  };
  const Case cases[] = {
      {"Alt+CmdOrCtrl+N", kAlt | kControl, "N"},
      {"CmdOrCtrl+Shift+T", kControl | kShift, "T"},
      {"CmdOrCtrl+\\", kControl, "\\"},
      {"CmdOrCtrl+,", kControl, ","},
      {"CmdOrCtrl+/", kControl, "/"},
      {"CmdOrCtrl+8", kControl, "8"},
      {"ctrl+alt+delete", kControl | kAlt, "Delete"},
      {"Super+F12", kSuper, "F12"},
      {"Shift++", kShift, "Plus"},
      {"n", 0, "N"},
  };
  for (const Case& c : cases) {
    auto a = parse_accelerator(c.text);
    ASSERT_TRUE(a.ok()) << c.text << ": " << a.error();
    EXPECT_EQ(a->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(a->key, c.key) << c.text;
  }
}

TEST(Accelerator, RefusesWhatItCannotRead) {
  for (const char* text : {"", "CmdOrCtrl+", "Hyper+N", "CmdOrCtrl+NN", "F0", "F25", "Alt+Ctrl+Ä",
                           // numbers that wrap around a 32-bit integer onto a real key
                           "F2147483650", "F4294967301"}) {
    auto a = parse_accelerator(text);
    EXPECT_FALSE(a.ok()) << text;
  }
}

}  // namespace
}  // namespace platform
