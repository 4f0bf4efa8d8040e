#pragma once
// The two readers behind json::parse: a fast one for text that is right, and
// one that says where text is wrong.

#include <optional>
#include <string_view>

#include "platform/json.hpp"

namespace platform::json::detail {

// Well-formed text, read in one pass over the buffer with its UTF-8 checked
// on the way; none for anything else (bad text, nesting past the limit, a
// number out of range), which read_with_diagnostics then describes. Accepts
// exactly what read_with_diagnostics accepts, and reads it to the same value.
std::optional<Value> read_well_formed(std::string_view text);

// Text read through nlohmann's parser, whose failures name the line and
// column; slower by far.
Result<Value> read_with_diagnostics(std::string_view text);

}  // namespace platform::json::detail
