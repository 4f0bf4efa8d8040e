// The fast reader against the one that explains errors: whatever text they
// are given, the fast one accepts only what the other accepts, and reads it
// to the same value.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "json/reader.hpp"

namespace json = platform::json;
using json::Value;

namespace {

// Both readers on `text`; `must_be_fast`: the fast one may not leave right
// text to the slow one.
void expect_same_reading(const std::string& text, bool must_be_fast = true) {
  // PrintToString prints the text quoted and escaped, so a failure from any loop names its input
  // even when it holds control or non-UTF-8 bytes.
  SCOPED_TRACE(testing::PrintToString(text));
  // The slow reader returns a result that carries an error message; the fast one returns only a
  // value or nothing.
  const auto slow = json::detail::read_with_diagnostics(text);
  const auto fast = json::detail::read_well_formed(text);
  // Text the slow reader refuses must be refused by the fast one too, and there is nothing further
  // to compare.
  if (!slow) {
    EXPECT_FALSE(fast.has_value()) << "accepted what the other refuses: " << slow.error();
    return;
  }
  // The fast reader may decline right text only when the caller allows it by setting must_be_fast
  // to false.
  if (!fast) {
    EXPECT_FALSE(must_be_fast) << "left right text to the slow reader";
    return;
  }
  EXPECT_EQ(*fast, *slow);
  // Kind is checked on its own, so a reading that equals the other's value yet holds it as a
  // different kind is still caught.
  EXPECT_EQ(fast->kind(), slow->kind());
}

TEST(JsonFastReader, ReadsAsTheExplainingReaderDoes) {
  // Integers at and just past the 64-bit bounds, overlong and cut-short UTF-8, a byte-order mark,
  // raw control bytes in strings and stray bytes after a value all appear here. For each, the two
  // readers must agree.
  const std::vector<std::string> texts = {
      // Scalars, space and structure.
      "0", "-0", "1", "-1", "2.5", "-0.0", "1e2", "1E+2", "1e-2", "0.1e1", "123456789012345678",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "123456789012345678901234567890", "1.7976931348623157e308",
      "4.9406564584124654e-324", "true", "false", "null", "\"\"", " \t\r\n1 \t\r\n", "[]", "{}",
      "[ ]", "{ }", "[1,[2,[3]],{\"a\":{}}]", "{\"a\":1,\"b\":[true,false,null],\"a\":2}",
      "{ \"a\" : 1 , \"b\" : [ 1 , 2 ] }",
      // Strings: escapes, UTF-8, surrogates.
      R"("\"\\\/\b\f\n\r\t")", R"("\u0000\u001f\u007f\u00e9\u2028\uFFFF")",
      "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \x7f\"",
      R"("\ud83d\ude00")", R"("\ud800")", R"("\udc00")", R"("\ud800\ud800\udc00")",
      R"("\ud800\u0041")", R"("\ud800\n")", R"("x\\ud800")", R"("\uD800\uDFFF")",
      "\"abcdefghijklmnopqrstuvwxyz0123456789 with a \\\"quote\\\" past eight bytes\"",
      "\"0123456\xC3\xA9" "0123456\"",
      // Wrong text, each kind.
      "", " ", "-", "+1", "01", "-01", "1.", ".5", "1e", "1e+", "0x10", "1_000", "NaN",
      "Infinity", "1e400", "-1e400", "tru", "truex", "nul", "[1,]", "[1 2]", "{\"a\"}",
      "{\"a\":}", "{\"a\":1,}", "{a:1}", "{'a':1}", "[", "]", "{", "}", "[}", "{]", "1 2",
      "\"abc", "\"\\x\"", "\"\\u12\"", "\"\\u12g4\"", "\"\\", "\"a\nb\"", "\"a\tb\"",
      std::string("\"a\0b\"", 5), std::string("\0", 1), "\xEF\xBB\xBF{}",
      "\"\xFF\"", "\"\xC0\xAF\"", "\"\xC1\xBF\"", "\"\xC3\x28\"", "\"\xE0\x9F\xBF\"",
      "\"\xED\xA0\x80\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"",
      "\"\xE6\x97\"", "\"\xF0\x9F\x98\"", "\"\x80\"", "{\"\xFF\":1}",
      "[" + std::string(200, ' ') + "1", "{\"a\":1}x", "[1]\x01",
  };
  // Each of these texts must also be read by the fast reader whenever the slow one accepts it.
  for (const auto& text : texts) expect_same_reading(text);
  // Underflow reads as zero or a subnormal; the fast reader may leave that
  // to the other.
  for (const std::string text : {"1e-400", "-2.5e-330", "5e-324"}) expect_same_reading(text, false);
}

TEST(JsonFastReader, NestingLimitIsTheSame) {
  // One below, at and one above the limit, so both readers are seen to refuse at the same depth.
  for (std::size_t depth : {json::kMaxDepth - 1, json::kMaxDepth, json::kMaxDepth + 1}) {
    // Depth 3 gives "[[[]]]"; the object form nests the same count through a "k" member that ends
    // in 0.
    expect_same_reading(std::string(depth, '[') + std::string(depth, ']'));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    expect_same_reading(objects + "0" + std::string(depth, '}'));
  }
  // A hundred thousand unclosed brackets, far past the limit, still leave the fast reader with no
  // value.
  EXPECT_FALSE(json::detail::read_well_formed(std::string(100000, '[')).has_value());
}

// Random documents, and the same with one byte changed, dropped or added.
class TextMaker {
 public:
  // A fixed seed makes every run produce the same texts, so a failure repeats.
  explicit TextMaker(std::uint32_t seed) : rng_(seed) {}

  // Builds one value starting from depth 0; value() puts optional space around it.
  std::string document() {
    std::string out;
    value(out, 0);
    return out;
  }

  // Makes one random edit at a position inside the text, with each kind equally likely: replace a
  // byte, erase it, or insert one before it. Insertion therefore never lands after the last byte.
  std::string mutate(std::string text) {
    static const std::string kBytes = std::string("\"\\{}[],:-+.eE0123456789 \t\n\x01\x7f\x80\xBF\xC3\xED\xF0\xFF", 32) + "u";
    // pick(n) needs n of at least 1, since n - 1 wraps for n = 0. Erasures can empty a text, which
    // is then returned unchanged.
    if (text.empty()) return text;
    const std::size_t at = pick(text.size());
    switch (pick(3)) {
      case 0: text[at] = kBytes[pick(kBytes.size())]; break;
      case 1: text.erase(at, 1); break;
      default: text.insert(at, 1, kBytes[pick(kBytes.size())]); break;
    }
    return text;
  }

 private:
  // Uniform over [0, n - 1], drawn from the one generator, so the order of calls fixes every
  // result.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  void space(std::string& out) {
    // Three of the seven entries are empty, so 3 positions in 7 get no space at all.
    static const char* kSpace[] = {"", "", "", " ", "\n", "\t ", "\r\n  "};
    out += kSpace[pick(std::size(kSpace))];
  }

  void value(std::string& out, int depth) {
    space(out);
    // Up to depth 4 all seven choices are open; deeper down, pick(5) leaves only scalars and
    // strings. Containers therefore nest at most five levels, well under the nesting limit.
    switch (depth > 4 ? pick(5) : pick(7)) {
      // true half the time, false and null a quarter each.
      case 0: out += pick(2) ? "true" : (pick(2) ? "false" : "null"); break;
      case 1: number(out); break;
      // Strings take three of the seven choices, or three of the five deeper down.
      case 2: case 3: case 4: string(out); break;
      case 5: {
        out += '[';
        // Zero to four elements, with a comma before each element but the first.
        const std::size_t n = pick(5);
        for (std::size_t i = 0; i < n; ++i) {
          if (i) out += ',';
          value(out, depth + 1);
        }
        space(out);
        out += ']';
        break;
      }
      default: {
        out += '{';
        const std::size_t n = pick(5);
        for (std::size_t i = 0; i < n; ++i) {
          if (i) out += ',';
          space(out);
          // Keys come from the same generator as string values, so a member name can repeat and
          // both readers meet duplicate keys.
          string(out);
          space(out);
          out += ':';
          value(out, depth + 1);
        }
        space(out);
        out += '}';
      }
    }
    // Space after each value, the outermost included, gives trailing whitespace after the
    // document.
    space(out);
  }

  void number(std::string& out) {
    static const char* kNumbers[] = {
        "0", "-0", "7", "-12", "3.25", "-0.5", "1e3", "2E-3", "6.02e+23", "9007199254740993",
        "18446744073709551615", "18446744073709551616", "-9223372036854775809", "1e308",
        "0.30000000000000004", "123456789.123456789"};
    // The numbers include integers at and past the 64-bit bounds and decimals with many digits.
    out += kNumbers[pick(std::size(kNumbers))];
  }

  void string(std::string& out) {
    static const char* kPieces[] = {
        "a", "plain text ", "0123456789abcdef", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\u0000",
        "\\u00e9", "\\uD83D\\uDE00", "\\ud800", "\\udc00", "\xC3\xA9", "\xE6\x97\xA5",
        "\xF0\x9F\x98\x80", "\x7f", "'", "\\b\\f\\r"};
    out += '"';
    // Zero to five pieces, so empty strings occur too.
    const std::size_t n = pick(6);
    for (std::size_t i = 0; i < n; ++i) out += kPieces[pick(std::size(kPieces))];
    out += '"';
  }

  std::mt19937 rng_;
};

TEST(JsonFastReader, RandomAndDamagedDocuments) {
  TextMaker maker(12345);
  // Each document is checked, then changed three times in a row with each edit applied to the last
  // result, so a text can carry up to three edits.
  for (int i = 0; i < 3000; ++i) {
    std::string text = maker.document();
    expect_same_reading(text);
    for (int j = 0; j < 3; ++j) {
      text = maker.mutate(text);
      expect_same_reading(text);
    }
    // One failure stops the loop, so it is not reported again for the remaining documents.
    if (HasFailure()) break;
  }
}

// Long texts, where the reader takes eight bytes a step: a byte that ends or
// spoils the run is seen at every position.
TEST(JsonFastReader, EveryPositionInALongString) {
  // Each special piece goes into 24 bytes of 'x' at every offset from 0 to 23. Those 24 bytes are
  // three eight-byte steps, so the piece starts at each offset within a step.
  for (const std::string special : {"\"", "\\n", "\x1f", "\xC3\xA9", "\xFF", "\xED\xA0\x80"}) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::string body(24, 'x');
      body.insert(at, special);
      expect_same_reading("\"" + body + "\"");
    }
  }
}

}  // namespace
