#include <cstddef>
#include <string_view>

#include "platform/permissions.hpp"

namespace platform {
namespace {

// The usual single-star backtracking: on a mismatch, let the latest `*` take
// one more character. Linear in practice and never recursive.
bool star_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = pattern.size(), mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != pattern.size()) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool LabelPattern::matches(std::string_view label) const { return star_match(text_, label); }

bool url_pattern_matches(std::string_view pattern, std::string_view url) {
  return star_match(pattern, url);
}

}  // namespace platform
