// Text to Value through nlohmann's SAX parser: its own tree would fold repeated
// keys into one, and the record reader must see every one of them.

#include <exception>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json.hpp"
#include "surrogates.hpp"

namespace platform::json {
namespace {

// Lets the builder know how far the lexer has read, so that its own errors
// can name a line and column like the parser's do.
struct TrackedInput {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at;
  const char** furthest;

  reference operator*() const { return *at; }
  TrackedInput& operator++() {
    *furthest = ++at;
    return *this;
  }
  TrackedInput operator++(int) {
    TrackedInput before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedInput& other) const { return at == other.at; }
};

std::string line_and_column(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  std::size_t line = 1;
  for (char c : before) line += c == '\n';
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

// nlohmann quotes the raw text it stopped at, which may be invalid UTF-8 or a
// control character; our messages travel as one line inside JSON strings, so
// they keep to printable ASCII.
std::string printable(std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : message) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

class Builder {
 public:
  using json = nlohmann::json;

  Builder(std::string_view text, const char** furthest) : text_(text), furthest_(furthest) {}

  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(json::number_integer_t i) { return put(Value(std::int64_t{i})); }
  bool number_unsigned(json::number_unsigned_t u) { return put(Value(std::uint64_t{u})); }
  bool number_float(json::number_float_t d, const json::string_t&) { return put(Value(d)); }
  bool string(json::string_t& s) { return put(Value(std::move(s))); }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Value(Object{})); }
  bool start_array(std::size_t) { return open(Value(Array{})); }
  bool key(json::string_t& k) {
    open_.back()->as_object().emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(k)),
                                           std::forward_as_tuple());
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    if (root_end_) {
      message_ = "trailing characters at " + line_and_column(text_, trailing_start());
      return false;
    }
    std::string what = e.what();
    if (const auto close = what.find("] "); what.starts_with('[') && close != std::string::npos)
      what.erase(0, close + 2);
    if (e.id == 406) what += " at " + line_and_column(text_, position == 0 ? 0 : position - 1);
    message_ = printable(what);
    return false;
  }

  Result<Value> finish(bool ok) && {
    if (!ok) return error(message_.empty() ? "invalid JSON text" : message_);
    return std::move(root_);
  }

 private:
  Value* slot() {
    if (open_.empty()) return &root_;
    Value& parent = *open_.back();
    if (parent.is_array()) return &parent.as_array().emplace_back();
    return &parent.as_object().back().second;
  }

  bool put(Value v) {
    *slot() = std::move(v);
    if (open_.empty()) root_end_ = offset();
    return true;
  }

  bool open(Value container) {
    if (open_.size() == kMaxDepth) {
      message_ = "nesting deeper than " + std::to_string(kMaxDepth) + " levels at " +
                 line_and_column(text_, offset() - 1);
      return false;
    }
    Value* at = slot();
    *at = std::move(container);
    open_.push_back(at);
    return true;
  }

  bool close() {
    open_.pop_back();
    if (open_.empty()) root_end_ = offset();
    return true;
  }

  std::size_t offset() const { return static_cast<std::size_t>(*furthest_ - text_.data()); }

  // The lexer reads one character past a number before it knows the number
  // has ended; when text follows the value, that character was read.
  std::size_t trailing_start() const {
    std::size_t at = *root_end_;
    if (root_.is_number() && at > 0) --at;
    const std::size_t first = text_.find_first_not_of(" \t\n\r", at);
    return first == std::string_view::npos ? text_.size() : first;
  }

  std::string_view text_;
  const char** furthest_;
  Value root_;
  std::vector<Value*> open_;
  std::optional<std::size_t> root_end_;
  std::string message_;
};

}  // namespace

Result<Value> parse(std::string_view text) {
  // nlohmann skips a byte order mark; in our files it is a stray character.
  if (text.starts_with("\xEF\xBB\xBF")) return error("expected value at line 1, column 1");
  const std::optional<std::string> mended = detail::mend_lone_surrogates(text);
  if (mended) text = *mended;
  const char* furthest = text.data();
  Builder builder(text, &furthest);
  try {
    const bool ok = nlohmann::json::sax_parse(TrackedInput{text.data(), &furthest},
                                              TrackedInput{text.data() + text.size(), &furthest},
                                              &builder);
    return std::move(builder).finish(ok);
  } catch (const std::exception& e) {
    return error(std::string("could not read JSON: ") + e.what());
  }
}

}  // namespace platform::json
