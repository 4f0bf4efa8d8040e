// Typed reading of JSON values: whatever record, list or number a value is
// read as, reading either succeeds or names the mismatch, and what was read
// is written out and reads back as the same text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "config/server_config.hpp"
#include "fuzz.hpp"
#include "platform/json.hpp"
#include "plugins/window_state_file.hpp"

namespace json = platform::json;

namespace {

// A record with one of each kind of field the shell's records use.
struct Inner {
  std::uint8_t level = 0;
  std::optional<std::string> note;
};

struct Outer {
  std::string name;
  std::optional<std::int64_t> count;
  std::vector<Inner> items;
  std::optional<std::array<std::uint8_t, 3>> colour;
  json::Value extra;
  bool flag = false;
};

}  // namespace

template <>
struct platform::json::Fields<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto list = std::tuple{field("level", &Inner::level), field("note", &Inner::note)};
};

template <>
struct platform::json::Fields<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr auto list =
      std::tuple{field("name", &Outer::name),   field("count", &Outer::count),
                 field("items", &Outer::items), field("colour", &Outer::colour),
                 field("extra", &Outer::extra), field("flag", &Outer::flag)};
};

namespace {

template <class T>
void read_as(const json::Value& value) {
  auto read = json::decode<T>(value);
  if (!read) {
    FUZZ_CHECK(!read.error().empty());
    return;
  }
  const std::string text = json::encode(*read);
  auto again = json::read_text<T>(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(json::encode(*again) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = json::parse(larkspin::fuzz::text_of(data, size));
  if (!value) return 0;
  read_as<Outer>(*value);
  read_as<std::vector<Inner>>(*value);
  read_as<platform::plugins::SavedWindow>(*value);
  read_as<larkspin::ServerConfig>(*value);
  read_as<std::vector<std::optional<std::int8_t>>>(*value);
  read_as<std::array<std::uint32_t, 2>>(*value);
  read_as<std::uint64_t>(*value);
  read_as<std::int16_t>(*value);
  read_as<bool>(*value);
  read_as<std::string>(*value);
  // A double past its range reads as infinity and is written as null, which
  // is not a double: only the reading itself is checked.
  (void)json::decode<std::vector<double>>(*value);
  return 0;
}
