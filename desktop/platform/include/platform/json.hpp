#pragma once
// JSON values as read from text: objects keep their members in document order,
// repeated keys included, so that the typed layer can refuse a repeated field
// while still skipping repeated unknown ones.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/result.hpp"

namespace platform::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

class Value {
 public:
  enum class Kind { Null, Bool, Int, Uint, Float, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : Value(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) {
    if (i >= 0) v_ = static_cast<std::uint64_t>(i); else v_ = i;
  }
  Value(std::uint64_t u) : v_(u) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  // Non-negative integers are always Uint, negative ones Int.
  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_number() const {
    return kind() == Kind::Int || kind() == Kind::Uint || kind() == Kind::Float;
  }

  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(v_); }
  double as_float() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // The first member named `key`, or null when this is not an object or has none.
  const Value* find(std::string_view key) const {
    if (!is_object()) return nullptr;
    for (const auto& [k, v] : as_object())
      if (k == key) return &v;
    return nullptr;
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string,
               Array, Object>
      v_;
};

// Text to values. The whole text is one value with optional whitespace (space,
// tab, line feed, carriage return) around it; anything else after it is an
// error. Nesting deeper than kMaxDepth is refused so that building, comparing,
// writing and destroying a tree can never exhaust the stack.
inline constexpr std::size_t kMaxDepth = 128;
// A lone surrogate escape (\ud800, as a page's JSON.stringify writes one) reads
// as U+FFFD, which is what the page's own engine makes of it in UTF-8.
Result<Value> parse(std::string_view text);

// The whole text as one JSON string literal, read exactly as the page's engine
// holds it: NUL and other escapes as they are, and a lone surrogate kept as
// its three-byte form (generalised UTF-8), which no valid UTF-8 text equals.
// For names that must match exactly or not at all; write_string gives the
// same literal back.
Result<std::string> parse_exact_string(std::string_view text);

// Compact text, object members in their stored order.
std::string write(const Value& value);
void write_to(std::string& out, const Value& value);
// Appends `s` as a string literal: the quotation mark, the reverse solidus,
// control characters and the three-byte form of a surrogate (see
// parse_exact_string) are escaped; everything else is copied unchanged.
void write_string(std::string& out, std::string_view s);

// Records. A record type describes its fields once, in declaration order, and
// both reading and writing use that description:
//
//   template <> struct platform::json::Fields<SavedServer> {
//     static constexpr std::string_view name = "SavedServer";
//     static constexpr auto list = std::tuple{field("server_url", &SavedServer::server_url)};
//   };
//
// Reading takes an object (keys in any order, unknown keys skipped, a repeated
// field refused, absent std::optional fields left empty) or an array holding
// every field in declaration order. Writing gives an object in that order.
template <class T>
struct Fields;

template <class C, class M>
struct Field {
  std::string_view name;
  M C::*member;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*member) {
  return {name, member};
}

template <class T>
concept Record = requires {
  Fields<T>::name;
  Fields<T>::list;
};

namespace detail {

template <class T> inline constexpr bool is_optional = false;
template <class T> inline constexpr bool is_optional<std::optional<T>> = true;
template <class T> inline constexpr bool is_vector = false;
template <class T> inline constexpr bool is_vector<std::vector<T>> = true;
template <class T> inline constexpr bool is_array = false;
template <class T, std::size_t N> inline constexpr bool is_array<std::array<T, N>> = true;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

// One-line mismatch descriptions: "invalid type: string \"x\", expected u32".
Error invalid_type(const Value& found, std::string_view expected);
Error invalid_value(const Value& found, std::string_view expected);
Error invalid_length(std::size_t found, std::string_view expected);
Error field_error(std::string_view what, std::string_view field);

template <Integer T>
std::string integer_name() {
  return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
}

template <Integer T>
Result<T> decode_integer(const Value& v) {
  if (v.kind() == Value::Kind::Uint) {
    if (std::in_range<T>(v.as_uint())) return static_cast<T>(v.as_uint());
  } else if (v.kind() == Value::Kind::Int) {
    if (std::in_range<T>(v.as_int())) return static_cast<T>(v.as_int());
  } else {
    return invalid_type(v, integer_name<T>());
  }
  return invalid_value(v, integer_name<T>());
}

template <class F>
void each_field(const auto& fields, F&& f) {
  std::apply([&](const auto&... each) {
    std::size_t i = 0;
    (f(i++, each), ...);
  }, fields);
}

}  // namespace detail

template <class T>
Result<T> decode(const Value& v);

namespace detail {

template <Record T>
Result<T> decode_record(const Value& v) {
  const auto& fields = Fields<T>::list;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  const std::string expected = "struct " + std::string(Fields<T>::name);
  T out{};
  std::optional<Error> failure;
  auto assign = [&](const auto& f, const Value& from) {
    using M = std::remove_cvref_t<decltype(out.*(f.member))>;
    auto r = decode<M>(from);
    if (r) out.*(f.member) = std::move(*r); else failure = error(r.error());
  };

  if (v.is_array()) {
    const Array& items = v.as_array();
    if (items.size() != count)
      return invalid_length(items.size(), expected + " with " + std::to_string(count) +
                                              (count == 1 ? " element" : " elements"));
    each_field(fields, [&](std::size_t i, const auto& f) {
      if (!failure) assign(f, items[i]);
    });
  } else if (v.is_object()) {
    std::array<bool, count> seen{};
    // A plain member, not a structured binding: clang before 16 cannot
    // capture those in the lambda, and the fuzzers are built with clang.
    for (const Member& member : v.as_object()) {
      if (failure) break;
      each_field(fields, [&](std::size_t i, const auto& f) {
        if (failure || f.name != member.first) return;
        if (seen[i]) failure = field_error("duplicate field", f.name);
        else assign(f, member.second);
        seen[i] = true;
      });
    }
    each_field(fields, [&](std::size_t i, const auto& f) {
      using M = std::remove_cvref_t<decltype(out.*(f.member))>;
      if (!failure && !seen[i] && !is_optional<M>) failure = field_error("missing field", f.name);
    });
  } else {
    return invalid_type(v, expected);
  }
  if (failure) return *failure;
  return out;
}

}  // namespace detail

// One value as a C++ value: bool, std::string, integers (range-checked),
// double, std::optional (null is empty), std::vector, std::array, Value and
// records. Failures are one-line descriptions of what was found and expected.
template <class T>
Result<T> decode(const Value& v) {
  using detail::invalid_type;
  if constexpr (std::same_as<T, Value>) {
    return v;
  } else if constexpr (std::same_as<T, bool>) {
    if (v.is_bool()) return v.as_bool();
    return invalid_type(v, "a boolean");
  } else if constexpr (detail::Integer<T>) {
    return detail::decode_integer<T>(v);
  } else if constexpr (std::same_as<T, double>) {
    switch (v.kind()) {
      case Value::Kind::Int: return static_cast<double>(v.as_int());
      case Value::Kind::Uint: return static_cast<double>(v.as_uint());
      case Value::Kind::Float: return v.as_float();
      default: return invalid_type(v, "f64");
    }
  } else if constexpr (std::same_as<T, std::string>) {
    if (v.is_string()) return v.as_string();
    return invalid_type(v, "a string");
  } else if constexpr (detail::is_optional<T>) {
    if (v.is_null()) return T{};
    auto r = decode<typename T::value_type>(v);
    if (!r) return error(r.error());
    return T{std::move(*r)};
  } else if constexpr (detail::is_vector<T>) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    T out;
    for (const Value& item : v.as_array()) {
      auto r = decode<typename T::value_type>(item);
      if (!r) return error(r.error());
      out.push_back(std::move(*r));
    }
    return out;
  } else if constexpr (detail::is_array<T>) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    const std::string expected = "an array of length " + std::to_string(n);
    if (!v.is_array()) return invalid_type(v, expected);
    const Array& items = v.as_array();
    if (items.size() < n) return detail::invalid_length(items.size(), expected);
    if (items.size() > n) return detail::invalid_length(items.size(), "fewer elements in array");
    T out{};
    for (std::size_t i = 0; i < n; ++i) {
      auto r = decode<typename T::value_type>(items[i]);
      if (!r) return error(r.error());
      out[i] = std::move(*r);
    }
    return out;
  } else if constexpr (Record<T>) {
    return detail::decode_record<T>(v);
  } else {
    static_assert(sizeof(T) == 0, "no JSON decoding for this type");
  }
}

// The value a C++ value is written as; the same kinds as decode.
template <class T>
Value to_value(const T& x) {
  if constexpr (std::same_as<T, Value> || std::same_as<T, bool> || std::same_as<T, double> ||
                std::same_as<T, std::string>) {
    return Value(x);
  } else if constexpr (detail::Integer<T>) {
    if constexpr (std::is_signed_v<T>) return Value(static_cast<std::int64_t>(x));
    else return Value(static_cast<std::uint64_t>(x));
  } else if constexpr (detail::is_optional<T>) {
    return x ? to_value(*x) : Value();
  } else if constexpr (detail::is_vector<T> || detail::is_array<T>) {
    Array out;
    out.reserve(x.size());
    for (const auto& item : x) out.push_back(to_value(item));
    return out;
  } else if constexpr (Record<T>) {
    Object out;
    detail::each_field(Fields<T>::list, [&](std::size_t, const auto& f) {
      out.emplace_back(std::string(f.name), to_value(x.*(f.member)));
    });
    return out;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

template <class T>
std::string encode(const T& x) {
  return write(to_value(x));
}

// A whole text read as a T: parse, then decode.
template <class T>
Result<T> read_text(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return error(parsed.error());
  return decode<T>(*parsed);
}

}  // namespace platform::json
