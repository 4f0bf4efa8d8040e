/*
 * Parses, prints and orders semantic versions of the form major.minor.patch with optional "-pre"
 * and "+build" parts. parse splits off build metadata at the first '+', then the pre-release at
 * the first '-', and then needs exactly three dot-separated numbers without leading zeros. compare
 * orders by the three numbers and then by the pre-release identifiers, and build metadata never
 * affects the order.
 */
#include <charconv>

#include "platform/config.hpp"

namespace platform {

namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
  // Leading zeros are not allowed in version numbers.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // This also rejects values past the uint64 range and any trailing character that is not a digit.
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // An empty identifier, as in "a..b" or with a trailing dot, fails.
    if (part.empty()) return false;
    for (char c : part)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
        return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

int compare_pre(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  if (a.empty()) return 1;  // a release outranks its pre-releases
  if (b.empty()) return -1;
  while (true) {
    auto da = a.find('.'), db = b.find('.');
    std::string_view pa = a.substr(0, da), pb = b.substr(0, db);
    std::uint64_t na = 0, nb = 0;
    // Numeric identifiers compare as numbers and rank below alphanumeric ones: "rc.2" < "rc.10"
    // and "alpha.1" < "alpha.beta".
    bool numa = parse_number(pa, na), numb = parse_number(pb, nb);
    int c = 0;
    if (numa && numb) c = na < nb ? -1 : na > nb ? 1 : 0;
    else if (numa != numb) c = numa ? -1 : 1;
    else c = pa < pb ? -1 : pa > pb ? 1 : 0;
    if (c != 0) return c;
    // When one side runs out first after equal parts, it ranks lower: "alpha" < "alpha.1".
    if (da == a.npos || db == b.npos) return (da == a.npos) == (db == b.npos) ? 0 : (da == a.npos ? -1 : 1);
    a = a.substr(da + 1);
    b = b.substr(db + 1);
  }
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  const std::string original(text);
  SemVer v;
  // '+' is split off first so a '-' inside the build metadata, as in "1.0.0+build-5", is not taken
  // as a pre-release.
  if (auto plus = text.find('+'); plus != text.npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build)) return error("invalid build metadata in version `" + original + "`");
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != text.npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre)) return error("invalid pre-release in version `" + original + "`");
    text = text.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == text.npos) || !parse_number(text.substr(0, dot), *parts[i]))
      return error("invalid version `" + original + "`: expected major.minor.patch");
    text = dot == text.npos ? std::string_view() : text.substr(dot + 1);
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

int SemVer::compare(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // Build metadata is ignored here, so "1.0.0+a" compares equal to "1.0.0+b".
  return compare_pre(a.pre, b.pre);
}

}  // namespace platform
