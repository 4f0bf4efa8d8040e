#pragma once
// Finds the inline <script> elements of an HTML page, whose hashes the content
// security policy must list. A small scanner rather than a parser: it knows
// comments, quoted attribute values and the raw text of a script element,
// which is all that generated and hand-written pages use.

#include <cctype>
#include <string_view>
#include <vector>

namespace assetgen {

namespace detail {

inline bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

inline std::size_t find_nocase(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (starts_with_nocase(text.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Reads the attributes of a start tag from just after its name. Returns the
// position after the closing '>' (npos when the tag never closes) and whether
// a src attribute was present.
inline std::size_t scan_attributes(std::string_view html, std::size_t at, bool& has_src) {
  has_src = false;
  while (at < html.size()) {
    char c = html[at];
    if (c == '>') return at + 1;
    if (is_space(c) || c == '/') {
      ++at;
      continue;
    }
    std::size_t name_start = at;
    while (at < html.size() && !is_space(html[at]) && html[at] != '/' && html[at] != '>' &&
           html[at] != '=') {
      ++at;
    }
    std::string_view name = html.substr(name_start, at - name_start);
    if (name.size() == 3 && starts_with_nocase(name, "src")) has_src = true;
    while (at < html.size() && is_space(html[at])) ++at;
    if (at >= html.size() || html[at] != '=') continue;
    ++at;
    while (at < html.size() && is_space(html[at])) ++at;
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
      std::size_t close = html.find(html[at], at + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      at = close + 1;
    } else {
      while (at < html.size() && !is_space(html[at]) && html[at] != '>') ++at;
    }
  }
  return std::string_view::npos;
}

}  // namespace detail

// The text of every script element without a src attribute, in document order.
inline std::vector<std::string_view> inline_scripts(std::string_view html) {
  using namespace detail;
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    if (html.substr(at).starts_with("<!--")) {
      std::size_t end = html.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    std::string_view rest = html.substr(at + 1);
    if (!starts_with_nocase(rest, "script") || rest.size() == 6 ||
        !(is_space(rest[6]) || rest[6] == '/' || rest[6] == '>')) {
      ++at;
      continue;
    }
    bool has_src = false;
    std::size_t body = scan_attributes(html, at + 7, has_src);
    if (body == std::string_view::npos) break;
    std::size_t end = find_nocase(html, "</script", body);
    if (end == std::string_view::npos) end = html.size();
    if (!has_src) scripts.push_back(html.substr(body, end - body));
    at = end;
  }
  return scripts;
}

}  // namespace assetgen
