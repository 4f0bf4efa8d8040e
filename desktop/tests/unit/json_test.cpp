/*
 * Checks the platform JSON layer through its public calls: parse to Value, read_text and decode
 * into typed records and scalars, parse_exact_string for command names, and write, write_string
 * and encode back to text. A Fields specialization gives each record its keys, their order and the
 * name used in errors. read_text uses it for both the object and the positional array form, and
 * encode uses it for key order. Error messages are compared word for word where the wording
 * matters, and are checked to be one line of printable ASCII. Round trips tie reading and writing
 * together: decoded values turn back into the parsed Value, and written text parses to what it
 * came from.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"

namespace json = platform::json;
using json::Value;

namespace json_test {

// The optional member makes a field that may be missing or null; both read as nullopt.
struct SavedServer {
  std::optional<std::string> server_url;
};

// Plain members are required when read: a missing key is refused even where the struct gives a
// default.
struct ServerConfig {
  std::string url;
  // The default false does not make the key optional; reading without it fails with "missing field
  // `switchable`".
  bool switchable = false;
  std::string defaultUrl;
};

}  // namespace json_test

template <>
struct platform::json::Fields<json_test::SavedServer> {
  // The type name quoted in errors, as in "expected struct SavedServer".
  static constexpr std::string_view name = "SavedServer";
  // One field, so the positional form is an array of exactly one element.
  static constexpr auto list = std::tuple{field("server_url", &json_test::SavedServer::server_url)};
};

template <>
struct platform::json::Fields<json_test::ServerConfig> {
  using C = json_test::ServerConfig;
  static constexpr std::string_view name = "ServerConfig";
  // Declaration order here fixes both the positional array order and the key order that encode
  // writes.
  static constexpr auto list = std::tuple{field("url", &C::url), field("switchable", &C::switchable),
                                          field("defaultUrl", &C::defaultUrl)};
};

namespace {

using json_test::SavedServer;
using json_test::ServerConfig;

// nested_arrays(2) is "[[]]": depth opening brackets, then as many closing ones.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Every failure is reported as one line of plain ASCII, whatever bytes the
// input held, since it may travel on inside a JSON string.
void expect_one_line(const std::string& message) {
  EXPECT_FALSE(message.empty());
  for (unsigned char c : message) {
    // Only 0x20 up to 0x7e pass, so neither a newline nor any raw byte from the input's UTF-8 can
    // appear.
    EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in: " << message;
  }
}

struct ReadCase {
  std::string text;
  bool ok;
  std::optional<std::string> url;  // when ok
  std::string error;               // when not ok: the whole text, or a part of it
};

TEST(JsonReadRecord, SavedServerFromText) {
  const std::string expected_length = "invalid length ";
  // Unknown members are skipped whatever they hold, duplicates included; only a known field given
  // twice is refused, even when both copies are null. Trailing columns point at the first byte
  // after the value: {"server_url":"x"} is 18 bytes, so in " x" the x is at column 20, and a
  // following "{}" starts at column 19.
  const std::vector<ReadCase> cases = {
      {R"({"server_url":"https://a.example"})", true, "https://a.example", ""},
      {R"({})", true, std::nullopt, ""},
      {R"({"server_url":null})", true, std::nullopt, ""},
      {R"({"theme":"dark","server_url":"x","n":[1,{"y":null}]})", true, "x", ""},
      {R"({"other":1,"other":{"a":2}})", true, std::nullopt, ""},
      {R"({"n":123456789012345678901234567890,"server_url":"x"})", true, "x", ""},
      {" \t\r\n{\"server_url\":\"x\"} \t\r\n", true, "x", ""},
      {R"(["x"])", true, "x", ""},
      {R"([null])", true, std::nullopt, ""},
      {R"({"server_url":"caf\u00e9 \ud83d\ude00"})", true, "caf\xC3\xA9 \xF0\x9F\x98\x80", ""},
      {R"({"server_url":"a","server_url":"b"})", false, {}, "duplicate field `server_url`"},
      {R"({"server_url":null,"server_url":null})", false, {}, "duplicate field `server_url`"},
      {R"([])", false, {}, "invalid length 0, expected struct SavedServer with 1 element"},
      {R"(["a","b"])", false, {}, "invalid length 2, expected struct SavedServer with 1 element"},
      {R"({"server_url":5})", false, {}, "invalid type: integer `5`, expected a string"},
      {R"({"server_url":{}})", false, {}, "invalid type: map, expected a string"},
      {R"({"server_url":["x"]})", false, {}, "invalid type: sequence, expected a string"},
      {R"([true])", false, {}, "invalid type: boolean `true`, expected a string"},
      {R"("x")", false, {}, "invalid type: string \"x\", expected struct SavedServer"},
      {R"(true)", false, {}, "invalid type: boolean `true`, expected struct SavedServer"},
      {R"(null)", false, {}, "invalid type: null, expected struct SavedServer"},
      {R"(-2.5)", false, {}, "invalid type: floating point `-2.5`, expected struct SavedServer"},
      {R"({"server_url":"x"} x)", false, {}, "trailing characters at line 1, column 20"},
      {R"({"server_url":"x"}{})", false, {}, "trailing characters at line 1, column 19"},
      {"{\"server_url\":\"x\"}\n\n  ]", false, {}, "trailing characters at line 3, column 3"},
      {"{}\x01", false, {}, "trailing characters at line 1, column 3"},
      {"", false, {}, "parse error at line 1, column 1"},
      {" \n ", false, {}, "parse error at line 2, column 2"},
      {R"({"server_url":"x")", false, {}, "parse error"},
      {R"({"server_url":"x",})", false, {}, "parse error"},
      {R"({'server_url':'x'})", false, {}, "parse error"},
      {"\xEF\xBB\xBF{}", false, {}, "expected value at line 1, column 1"},
      {"{\"server_url\":\"\xFF\"}", false, {}, "ill-formed UTF-8"},
      {"{\"server_url\":\"\xC3\x28\"}", false, {}, "ill-formed UTF-8"},
      {"{\"server_url\":\"\xED\xA0\x80\"}", false, {}, "ill-formed UTF-8"},
      {"{\"server_url\":\"\xC0\xAF\"}", false, {}, "ill-formed UTF-8"},
      {R"({"server_url":"a\ud800b"})", true, "a\xEF\xBF\xBD" "b", ""},
      {"{\"server_url\":\"a\nb\"}", false, {}, "control character"},
      {"{\"server_url\":\x7f}", false, {}, ":\\x7f'"},
      {R"({"n":1e400})", false, {}, "number overflow parsing '1e400' at line 1, column"},
      {R"({"n":-1e400,"server_url":"x"})", false, {}, "number overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = json::read_text<SavedServer>(c.text);
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "" : r.error());
    if (c.ok) {
      EXPECT_EQ(r->server_url, c.url);
    } else {
      expect_one_line(r.error());
      // Cases whose expected text begins with one of these prefixes give the whole message, which
      // is compared exactly. Other cases give only a part, found anywhere in the message, such as
      // "parse error" before a line and column.
      if (c.error.starts_with("invalid") || c.error.starts_with("duplicate") ||
          c.error.starts_with("trailing") || c.error.starts_with("expected"))
        EXPECT_EQ(r.error(), c.error);
      else
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    }
  }
}

TEST(JsonReadRecord, RequiredFieldsAndPositionalForm) {
  // Members may come in any order; they are matched by key.
  auto full = json::read_text<ServerConfig>(
      R"({"defaultUrl":"https://d","url":"https://u","switchable":true})");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->url, "https://u");
  EXPECT_TRUE(full->switchable);
  EXPECT_EQ(full->defaultUrl, "https://d");

  // The array form follows declaration order: url, switchable, defaultUrl.
  auto positional = json::read_text<ServerConfig>(R"(["https://u",false,"https://d"])");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->url, "https://u");
  EXPECT_EQ(positional->defaultUrl, "https://d");

  // A null for a required boolean is a type error, not a missing field. The array form must hold
  // exactly three elements, no fewer and no more.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"url":"u","defaultUrl":"d"})", "missing field `switchable`"},
      {R"({"url":"u","switchable":null,"defaultUrl":"d"})",
       "invalid type: null, expected a boolean"},
      {R"(["u",false])", "invalid length 2, expected struct ServerConfig with 3 elements"},
      {R"(["u",false,"d",1])", "invalid length 4, expected struct ServerConfig with 3 elements"},
      {R"(["u",0,"d"])", "invalid type: integer `0`, expected a boolean"},
  };
  for (const auto& [text, message] : refused) {
    auto r = json::read_text<ServerConfig>(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

TEST(JsonParse, NumberKinds) {
  struct Case {
    std::string text;
    Value expected;
  };
  // A number without fraction or exponent that fits u64 reads as unsigned, so "-0" gives unsigned
  // 0. A negative one that fits i64 reads as signed, and one past either range falls to floating
  // point. Any fraction or exponent makes it floating, even "1.0" and "1e2".
  const std::vector<Case> cases = {
      {"0", Value(std::uint64_t{0})},
      {"-0", Value(std::uint64_t{0})},
      {"-1", Value(std::int64_t{-1})},
      {"18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
      {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"2.5", Value(2.5)},
      {"1.0", Value(1.0)},
      {"1e2", Value(100.0)},
      {"-0.0", Value(-0.0)},
  };
  for (const auto& c : cases) {
    auto r = json::parse(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.text;
    // The kind is compared as well, so "-0" must be unsigned and not merely equal in value.
    EXPECT_EQ(r->kind(), c.expected.kind()) << c.text;
  }
}

TEST(JsonParse, TrailingTextAfterNumberIsPlacedAtItsFirstCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"5 x", "trailing characters at line 1, column 3"},
      {"01", "trailing characters at line 1, column 2"},
      {"1-2", "trailing characters at line 1, column 2"},
      {"2.5\n 7", "trailing characters at line 2, column 2"},
      {"\"a\" \"b\"", "trailing characters at line 1, column 5"},
      {"true false", "trailing characters at line 1, column 6"},
  };
  for (const auto& [text, message] : cases) {
    auto r = json::parse(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

TEST(JsonParse, ObjectsKeepEveryMemberInDocumentOrder) {
  auto r = json::parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(r.ok());
  const json::Object& members = r->as_object();
  ASSERT_EQ(members.size(), 3u);
  // Members stay in document order, both "b" entries included.
  EXPECT_EQ(members[0], json::Member("b", 1));
  EXPECT_EQ(members[1], json::Member("a", 2));
  EXPECT_EQ(members[2], json::Member("b", 3));
  // find returns the first member with the key, so "b" gives 1, not 3.
  EXPECT_EQ(*r->find("b"), Value(1));
}

// What a page's JSON.stringify writes for text holding lone surrogates reads
// as the page's engine reads it into UTF-8: each lone one becomes U+FFFD.
TEST(JsonParse, LoneSurrogateEscapesReadAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, Value>> cases = {
      {R"("\ud800")", Value(fffd)},
      {R"("\uDBFF\udfff")", Value("\xF4\x8F\xBF\xBF")},
      {R"("\ud83d\ude00 \ud83d")", Value("\xF0\x9F\x98\x80 " + fffd)},
      {R"("\udc00\ud800")", Value(fffd + fffd)},
      {R"("\ud800\ud800\udc00")", Value(fffd + "\xF0\x90\x80\x80")},
      {R"("\ud800\u0041\ud800\n")", Value(fffd + "A" + fffd + "\n")},
      {R"("x\\ud800")", Value("x\\ud800")},
      {R"("\"\ud800")", Value("\"" + fffd)},
      {R"({"k\udfff":["\ud800",1]})", Value(json::Object{{"k" + fffd, json::Array{fffd, 1}}})},
      {R"("\ud7ff\ue000")", Value("\xED\x9F\xBF\xEE\x80\x80")},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto r = json::parse(text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, expected);
  }
  // Mending leaves errors where they were.
  auto bad = json::parse(R"(["\ud800", x])");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("column 12"), std::string::npos) << bad.error();
  // An unclosed string, and an escape with only three hex digits, are refused even after a lone
  // surrogate.
  EXPECT_FALSE(json::parse(R"("\ud800)").ok());
  EXPECT_FALSE(json::parse(R"("\ud80")").ok());
}

// Names are read exactly: NUL stays, a lone surrogate keeps its three-byte
// form, and writing gives the page's own text back.
TEST(JsonExactString, KeepsWhatThePageSent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("hide_quick_capture")", "hide_quick_capture"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("x\ud800")", "x\xED\xA0\x80"},
      {R"("\udfff\ud800")", "\xED\xBF\xBF\xED\xA0\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\"\\\/\b\f\n\r\t\u007f")", "\"\\/\b\f\n\r\t\x7f"},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {R"("")", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    // Unlike parse, which replaces lone surrogates, parse_exact_string keeps their three-byte
    // form.
    auto r = json::parse_exact_string(text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, expected);
  }
  // As a page's JSON.stringify writes them, so they read back to the same text.
  for (std::string text : {R"("Command x\ud800 not found")", R"("\u0000\udc00\b\u001f")"}) {
    std::string written;
    // write_string turns those three bytes back into the escape, and NUL and other control bytes
    // into their escaped forms, so the page's exact text returns.
    json::write_string(written, *json::parse_exact_string(text));
    EXPECT_EQ(written, text);
  }
  // Refused: anything that is not one whole quoted string with nothing around it (a trailing space
  // included), bad or short escapes, and a raw newline inside.
  for (std::string bad : {"", "\"", "x", "\"a", "a\"", "\"a\"b\"", "\"\\\"", "\"\\x\"",
                          "\"\\u12\"", "\"\\u12g4\"", "\"\n\"", "\"a\" ",
                          // Not UTF-8: raw surrogates (a pair that its escapes would
                          // join into one character), overlong, cut short, past U+10FFFF.
                          "\"{\xED\xA1\xA1\xED\xB9\xB9\"", "\"\xED\xA0\x80\"", "\"\xC0\xAF\"",
                          "\"\xC3\"", "\"\xE2\x82\"", "\"\xF4\x90\x80\x80\"", "\"\xFF\""}) {
    SCOPED_TRACE(bad);
    auto r = json::parse_exact_string(bad);
    ASSERT_FALSE(r.ok());
    expect_one_line(r.error());
  }
}

TEST(JsonParse, NestingLimit) {
  {
    // Exactly at the limit, the text parses and writes back byte for byte.
    auto deepest = json::parse(nested_arrays(json::kMaxDepth));
    ASSERT_TRUE(deepest.ok()) << deepest.error();
    EXPECT_EQ(json::write(*deepest), nested_arrays(json::kMaxDepth));
    EXPECT_EQ(*deepest, *json::parse(nested_arrays(json::kMaxDepth)));
  }  // and destroyed without trouble

  auto too_deep = json::parse(nested_arrays(json::kMaxDepth + 1));
  ASSERT_FALSE(too_deep.ok());
  // The error falls on the bracket that first goes too deep: the message ties the limit to 128,
  // and the 129th '[' is at column 129.
  EXPECT_EQ(too_deep.error(), "nesting deeper than 128 levels at line 1, column 129");

  std::string objects;
  for (std::size_t i = 0; i < json::kMaxDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(json::kMaxDepth, '}');
  // Objects count toward the same depth: kMaxDepth nested objects pass, and one array around them
  // is a level too many.
  EXPECT_TRUE(json::parse(objects).ok());
  EXPECT_FALSE(json::parse("[" + objects + "]").ok());

  // Far deeper than the limit is refused just as plainly.
  auto huge = json::parse(std::string(1'000'000, '['));
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error().find("nesting deeper than 128 levels"), std::string::npos);
}

// decode<T> over one value, as the command layer reads each argument.
template <class T>
void expect_decodes(const std::vector<std::pair<std::string, std::string>>& cases,
                    const char* type) {
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(std::string(type) + " from " + text);
    // Each text is parsed to a Value first, so the expected messages come from decode alone.
    auto value = json::parse(text);
    ASSERT_TRUE(value.ok()) << value.error();
    auto r = json::decode<T>(*value);
    if (message.empty()) {
      ASSERT_TRUE(r.ok()) << r.error();
      // A successful decode turns back into the same Value, so nothing is lost or changed in kind.
      EXPECT_EQ(json::to_value(*r), *value);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), message);
    }
  }
}

TEST(JsonDecode, Integers) {
  // Out of range gives "invalid value" and a wrong kind gives "invalid type". "1.0" is floating
  // point and refused though whole, and a number past u64 is reported as the floating value it was
  // read to.
  expect_decodes<std::uint32_t>({
      {"0", ""},
      {"4294967295", ""},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"2.5", "invalid type: floating point `2.5`, expected u32"},
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"123456789012345678901234567890",
       "invalid type: floating point `1.2345678901234568e+29`, expected u32"},
      {"\"x\"", "invalid type: string \"x\", expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
  }, "u32");
  expect_decodes<std::uint8_t>({
      {"255", ""},
      {"256", "invalid value: integer `256`, expected u8"},
      {"{}", "invalid type: map, expected u8"},
      {"[]", "invalid type: sequence, expected u8"},
  }, "u8");
  expect_decodes<std::int64_t>({
      {"-9223372036854775808", ""},
      {"9223372036854775807", ""},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
  }, "i64");
  expect_decodes<std::int8_t>({
      {"-128", ""},
      {"-129", "invalid value: integer `-129`, expected i8"},
  }, "i8");
}

TEST(JsonDecode, OtherScalars) {
  expect_decodes<bool>({
      {"false", ""},
      {"1", "invalid type: integer `1`, expected a boolean"},
      {"\"true\"", "invalid type: string \"true\", expected a boolean"},
  }, "bool");
  expect_decodes<std::string>({
      {"\"\"", ""},
      {"\"a\\\"b\\n\"", ""},
      {"null", "invalid type: null, expected a string"},
      {"[\"x\"]", "invalid type: sequence, expected a string"},
  }, "string");
  expect_decodes<double>({
      {"2.5", ""},
      {"\"1\"", "invalid type: string \"1\", expected f64"},
  }, "f64");
  // Integer values are accepted as f64.
  EXPECT_EQ(*json::decode<double>(Value(3)), 3.0);
  EXPECT_EQ(*json::decode<double>(Value(-3)), -3.0);
  auto any = json::parse(R"({"a":[1,"b"]})");
  // decode<Value> hands back the value unchanged.
  EXPECT_EQ(*json::decode<Value>(*any), *any);
}

TEST(JsonDecode, Background) {
  using Background = std::optional<std::array<std::uint8_t, 3>>;
  // null gives an empty optional. Too few elements name the length wanted, while too many say
  // fewer were expected; a bad element is reported against u8, not the array.
  expect_decodes<Background>({
      {"null", ""},
      {"[0,128,255]", ""},
      {"[1,2]", "invalid length 2, expected an array of length 3"},
      {"[]", "invalid length 0, expected an array of length 3"},
      {"[1,2,3,4]", "invalid length 4, expected fewer elements in array"},
      {"[0,0,256]", "invalid value: integer `256`, expected u8"},
      {"[0,-1,0]", "invalid value: integer `-1`, expected u8"},
      {"[0,0.5,0]", "invalid type: floating point `0.5`, expected u8"},
      {"[0,null,0]", "invalid type: null, expected u8"},
      {"\"x\"", "invalid type: string \"x\", expected an array of length 3"},
      {"{}", "invalid type: map, expected an array of length 3"},
  }, "background");
  auto given = json::decode<Background>(*json::parse("[1,2,3]"));
  ASSERT_TRUE(given.ok());
  // A present array yields its three bytes in order.
  EXPECT_EQ(*given, (std::array<std::uint8_t, 3>{1, 2, 3}));
}

TEST(JsonDecode, Sequences) {
  expect_decodes<std::vector<std::string>>({
      {"[]", ""},
      {"[\"a\",\"b\"]", ""},
      {"[\"a\",1]", "invalid type: integer `1`, expected a string"},
      {"{}", "invalid type: map, expected a sequence"},
  }, "vector");
}

TEST(JsonWrite, RecordsAreCompactWithKeysInDeclarationOrder) {
  const ServerConfig config{"https://sync.example.org", false, "https://sync.example.org"};
  // Compact output, with keys in Fields order.
  EXPECT_EQ(json::encode(config),
            R"({"url":"https://sync.example.org","switchable":false,"defaultUrl":"https://sync.example.org"})");
  // An empty optional is written as null, not left out.
  EXPECT_EQ(json::encode(SavedServer{}), R"({"server_url":null})");
  EXPECT_EQ(json::encode(SavedServer{"x"}), R"({"server_url":"x"})");

  const ServerConfig odd{"https://a\"b\\c", true, "d"};
  // Quotes and backslashes in a member survive encode followed by read_text.
  auto back = json::read_text<ServerConfig>(json::encode(odd));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->url, odd.url);
  EXPECT_TRUE(back->switchable);
}

TEST(JsonWrite, Values) {
  const Value v = json::Object{
      {"z", json::Array{1, -2, 2.5, true, false, nullptr, "s", json::Array{}, json::Object{}}},
      {"a", json::Object{{"k", 1}, {"k", 2}}},
  };
  // Duplicate keys and member order are written as held.
  EXPECT_EQ(json::write(v), R"({"z":[1,-2,2.5,true,false,null,"s",[],{}],"a":{"k":1,"k":2}})");

  const std::vector<std::pair<double, std::string>> floats = {
      {1.0, "1.0"}, {-0.0, "-0.0"}, {0.1, "0.1"}, {1e300, "1e+300"}, {1e-7, "1e-07"},
      {std::nan(""), "null"}, {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [d, text] : floats) EXPECT_EQ(json::write(Value(d)), text) << d;
}

TEST(JsonWrite, StringEscaping) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/ \x7f", "\"/ \x7f\""},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
      {"</script>", R"("</script>")"},
      // U+D000 and U+D7FF start as a surrogate's three-byte form does, but are not one.
      {"\xED\x80\x80 \xED\x9F\xBF", "\"\xED\x80\x80 \xED\x9F\xBF\""},
  };
  for (const auto& [raw, written] : cases) {
    // The output starts with "x" to show that write_string appends to what is already there.
    std::string out = "x";
    json::write_string(out, raw);
    EXPECT_EQ(out, "x" + written);
    // Each written form parses back to the raw text.
    EXPECT_EQ(*json::parse(written), Value(raw));
  }
}

TEST(JsonWrite, RoundTrip) {
  // Covers both 64-bit integer extremes, 5e-324 and the largest double, control bytes, and a
  // duplicated key holding a different kind.
  const Value v = json::Object{
      {"ints", json::Array{std::numeric_limits<std::uint64_t>::max(),
                           std::numeric_limits<std::int64_t>::min(), 0}},
      {"floats", json::Array{0.1, 1e-7, 5e-324, std::numeric_limits<double>::max(), -0.0, 1.0,
                             123456789.123456789}},
      {"text", "\x01 \"q\" \\ \xC3\xA9\n"},
      {"dup", 1},
      {"dup", json::Array{json::Object{}, nullptr}},
  };
  auto back = json::parse(json::write(v));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, v);

  const std::string compact = R"({"b":[1,-1,2.5,"x\u0001",{"":null}],"a":true,"b":false})";
  EXPECT_EQ(json::write(*json::parse(compact)), compact);
}

}  // namespace
