// Linked into the shell's executables in an ASan build. The options of the
// shell's own process come from here, apart from those of the processes it
// starts (WebKit's web and network processes), which inherit its environment:
//
// - full stack unwinding, which finds who allocated what leaked through
//   libraries built without frame pointers; in every web process it made the
//   end-to-end suite too slow;
// - leak checking in the shell only. Without full stacks a leak that WebKit
//   leaves at a web process's exit cannot be told from one of ours, and a
//   report that names no culprit cannot be suppressed without hiding ours.
//   Memory errors are still caught everywhere.

#include <cstdlib>
#include <string>

extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0:malloc_context_size=40";
}

namespace {

// Runs after the runtime has read the options: only children see the change.
[[gnu::constructor]] void children_skip_leak_checks() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string changed = options ? options : "";
  if (!changed.empty()) changed += ':';
  changed += "detect_leaks=0";
  setenv("ASAN_OPTIONS", changed.c_str(), 1);
}

}  // namespace
