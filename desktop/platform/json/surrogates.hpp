#pragma once
// Lone surrogates in JSON text, for the reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::json::detail {

// `text` with every lone surrogate escape inside a string rewritten to \ufffd,
// or none when it has none.
std::optional<std::string> mend_lone_surrogates(std::string_view text);

// The four hex digits of a \u escape at `at`, or none.
std::optional<unsigned> hex4(std::string_view text, std::size_t at);
inline bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace platform::json::detail
