#pragma once
// Lone surrogates in JSON text, for the reader.

#include <optional>
#include <string>
#include <string_view>

namespace platform::json::detail {

// `text` with every lone surrogate escape inside a string rewritten to \ufffd,
// or none when it has none.
std::optional<std::string> mend_lone_surrogates(std::string_view text);

}  // namespace platform::json::detail
