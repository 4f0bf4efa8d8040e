/*
 * Builds the one-line mismatch error texts of JSON reading: describe renders the value found by
 * its kind, and each exported function joins that with what was expected.
 */
#include "platform/json.hpp"

namespace platform::json::detail {
namespace {

// What was found, in the words the mismatch texts use.
std::string describe(const Value& v) {
  // Used only by the string case, whose text is appended through write_string.
  std::string out;
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return std::string("boolean `") + (v.as_bool() ? "true" : "false") + "`";
    case Value::Kind::Int:
    // Signed and unsigned integers read alike, with their value written out.
    case Value::Kind::Uint: return "integer `" + write(v) + "`";
    case Value::Kind::Float: return "floating point `" + write(v) + "`";
    case Value::Kind::String:
      out = "string ";
      write_string(out, v.as_string());
      return out;
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  // Reached only when the kind is none of those listed.
  return "value";
}

}  // namespace

Error invalid_type(const Value& found, std::string_view expected) {
  return error("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

Error invalid_value(const Value& found, std::string_view expected) {
  return error("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t found, std::string_view expected) {
  return error("invalid length " + std::to_string(found) + ", expected " + std::string(expected));
}

Error field_error(std::string_view what, std::string_view field) {
  // For example, field_error("missing field", "url") yields "missing field `url`".
  return error(std::string(what) + " `" + std::string(field) + "`");
}

}  // namespace platform::json::detail
