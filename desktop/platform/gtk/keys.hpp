#pragma once
// Accelerators in GDK's terms: the key's symbol and the modifier mask. GDK's
// key symbols are X11's, so the global shortcut's key grab uses them too.

#include <gdk/gdk.h>

#include <cstdint>
#include <string>

namespace platform::gtk {

// The key of a parsed accelerator (its canonical name); 0 when there is none.
// Letters come lower case, as GTK matches them.
guint keyval_for(const std::string& key);
GdkModifierType gdk_modifiers(std::uint32_t modifiers);

}  // namespace platform::gtk
