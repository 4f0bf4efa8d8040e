// What the web process sends with a page call, as the UI process receives it:
// any serialised value at all, of the call's type or not. A call decodes with
// its command name read exactly and its arguments parsed, or is refused.

#include <glib.h>

#include "fuzz.hpp"
#include "gtk/ipc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Untrusted: GLib checks the serialised form as it reads it.
  g_autoptr(GBytes) bytes = g_bytes_new(data, size);
  g_autoptr(GVariant) message =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("(svbst)"), bytes, FALSE));
  auto call = platform::gtk::decode_page_call(message);
  if (!call) FUZZ_CHECK(!call.error().empty());
  return 0;
}
