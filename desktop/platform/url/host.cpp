// Hosts: IPv6 in brackets, opaque hosts of non-special schemes, and domains,
// which go through IDNA and may turn out to be IPv4 addresses.

#include <unicode/uidna.h>

#include "url_internal.hpp"

namespace platform::url::detail {

namespace {

using namespace std::string_view_literals;
// The literal holds a NUL, so its length must come from the literal itself.
constexpr std::u32string_view kForbiddenHost = U"\0\t\n\r #/:<>?@[\\]^|"sv;

bool forbidden_host(char32_t c) { return kForbiddenHost.find(c) != std::u32string_view::npos; }

bool forbidden_domain(char32_t c) {
  return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

Result<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  for (char32_t c : input) {
    if (forbidden_host(c)) return error("forbidden code point in host");
    percent_encode(out, c, EncodeSet::C0Control);
  }
  return out;
}

// ICU's UTS #46 object is immutable and safe to share between threads.
const UIDNA* uts46() {
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return idna;
}

// What UTS #46 reports but the URL standard's settings do not check:
// CheckHyphens and VerifyDnsLength are off.
constexpr std::uint32_t kUncheckedErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

Result<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (!idna) return error("IDNA is not available");
  std::string out(domain.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kUncheckedErrors) != 0)
      return error("the domain is not a valid internationalized domain name");
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return error("the domain is not a valid internationalized domain name");
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string ascii;
  bool is_ascii = true;
  for (unsigned char c : domain) is_ascii = is_ascii && c < 0x80;
  if (is_ascii) {
    // An ASCII domain is only lower-cased: labels that look like Punycode
    // ("xn--…") are kept as they are, as browsers do.
    ascii.reserve(domain.size());
    for (char c : domain) ascii += static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  } else {
    auto converted = uts46_to_ascii(domain);
    if (!converted) return converted;
    ascii = std::move(*converted);
  }
  if (ascii.empty()) return error("the domain is empty");
  for (unsigned char c : ascii)
    if (forbidden_domain(c)) return error("forbidden code point in domain");
  return ascii;
}

Result<std::string> parse_host(std::u32string_view input, bool not_special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return error("unclosed IPv6 address");
    Ipv6 address;
    if (Status s = parse_ipv6(input.substr(1, input.size() - 2), address); !s)
      return error(s.error());
    return "[" + serialize_ipv6(address) + "]";
  }
  if (not_special) return parse_opaque_host(input);
  // Percent-decoded bytes are read as UTF-8 again, invalid sequences as U+FFFD.
  const std::string domain = encode_utf8(decode_utf8(percent_decode(encode_utf8(input))));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  if (ends_in_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return error(v4.error());
    return serialize_ipv4(*v4);
  }
  return ascii;
}

}  // namespace platform::url::detail
