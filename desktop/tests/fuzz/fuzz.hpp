#pragma once
// What the fuzz targets share: the input as text, and a check that turns a
// broken promise of the code under test into a crash that libFuzzer keeps.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace larkspin::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace larkspin::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? void() : ::larkspin::fuzz::broken(#condition, __FILE__, __LINE__))
