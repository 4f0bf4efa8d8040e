#include <charconv>
#include <cmath>

#include "platform/json.hpp"

namespace platform::json {
namespace {

template <class N>
void write_number(std::string& out, N n) {
  // 32 bytes fit the longest shortest-form double (about 24 characters) and any 64-bit integer (at
  // most 20 digits plus a sign), so to_chars has room for every N passed here.
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  out.append(buf, end);
}

// Shortest text that reads back as the same double, kept a float by a ".0"
// where it would otherwise read back as an integer.
void write_float(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  const std::size_t start = out.size();
  write_number(out, d);
  // The search starts at `start` so that dots or e's already in `out` do not count. Example: 3.0
  // prints as "3", which has neither, so it becomes "3.0"; 1e300 prints as "1e+300" and is left as
  // it is.
  if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

// The surrogate code unit whose three-byte form (ED A0..BF 80..BF) starts at
// `i`, or 0.
unsigned surrogate_at(std::string_view s, std::size_t i) {
  // All three bytes must lie inside `s`; a 0xED too close to the end returns 0 and is copied byte
  // by byte.
  if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xED) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  if ((b1 & 0xE0) != 0xA0 || (b2 & 0xC0) != 0x80) return 0;
  // The mask check keeps b1 in A0..BF and b2 in 80..BF. Example: ED A0 80 gives 0xD000 | (0x20 <<
  // 6) | 0 = 0xD800; ED BF BF gives 0xD000 | 0xFC0 | 0x3F = 0xDFFF.
  return 0xD000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
}

}  // namespace

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (const unsigned unit = surrogate_at(s, i)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
      i += 2;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          // Every other byte, including each byte of multi-byte UTF-8, is copied unchanged; '/' is
          // not escaped.
          out += c;
        }
    }
  }
  out += '"';
}

void write_to(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
    case Value::Kind::Int: write_number(out, value.as_int()); break;
    case Value::Kind::Uint: write_number(out, value.as_uint()); break;
    case Value::Kind::Float: write_float(out, value.as_float()); break;
    case Value::Kind::String: write_string(out, value.as_string()); break;
    case Value::Kind::Array: {
      out += '[';
      const char* sep = "";
      for (const Value& item : value.as_array()) {
        out += sep;
        write_to(out, item);
        sep = ",";
      }
      out += ']';
      break;
    }
    case Value::Kind::Object: {
      out += '{';
      const char* sep = "";
      // Members are written in the order as_object iterates them, with keys escaped by the same
      // rules as string values.
      for (const auto& [key, item] : value.as_object()) {
        out += sep;
        write_string(out, key);
        out += ':';
        write_to(out, item);
        sep = ",";
      }
      out += '}';
      break;
    }
  }
}

std::string write(const Value& value) {
  std::string out;
  write_to(out, value);
  return out;
}

}  // namespace platform::json
