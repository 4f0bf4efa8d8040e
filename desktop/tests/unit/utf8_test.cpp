#include <gtest/gtest.h>

#include "platform/utf8.hpp"

namespace {

// Each maximal invalid sequence is one U+FFFD, and reading resumes at the
// byte that broke it, as the Encoding standard's decoder does.
TEST(Utf8, InvalidSequencesReadAsReplacementCharacters) {
  const std::pair<std::string, std::u32string> cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
      {"a\xFF" "b", U"a\uFFFDb"},
      {"\xF0\x90\x80", U"\uFFFD"},              // truncated at the end
      {"\xF0\x90\x80" "a", U"\uFFFDa"},         // truncated before ASCII
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},  // overlong: E0 needs A0..BF next
      {"\xC0\xAF", U"\uFFFD\uFFFD"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\x80\xBF", U"\uFFFD\uFFFD"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(platform::decode_utf8(bytes), text) << bytes;
}

TEST(Utf8, EncodesEveryLength) {
  EXPECT_EQ(platform::encode_utf8(U"a\u00E9\u20AC\U0001F600"),
            "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::string surrogate;
  platform::append_utf8(surrogate, 0xD800);
  EXPECT_EQ(surrogate, "\xED\xA0\x80");
}

}  // namespace
