#include "global_shortcut.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib's macros collide with the platform's names.
#undef Status
#undef Bool

#include <array>

#include "gtk/keys.hpp"

namespace platform::gtk {

namespace {

// Caps Lock and Num Lock must not stop the shortcut, so each combination of
// them is grabbed too and masked off when an event comes in.
constexpr std::array<unsigned, 4> kLockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kIgnoredMask = LockMask | Mod2Mask;

unsigned x_modifiers(std::uint32_t m) {
  unsigned out = 0;
  if (m & modifier::kShift) out |= ShiftMask;
  if (m & modifier::kControl) out |= ControlMask;
  if (m & modifier::kAlt) out |= Mod1Mask;
  if (m & modifier::kSuper) out |= Mod4Mask;
  return out;
}

Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

}  // namespace

GlobalShortcuts::~GlobalShortcuts() {
  Display* dpy = x_display();
  if (dpy) {
    ::Window root = DefaultRootWindow(dpy);
    for (const Grab& g : grabs_)
      for (unsigned lock : kLockVariants) XUngrabKey(dpy, g.keycode, g.modifiers | lock, root);
  }
  if (filter_installed_)
    gdk_window_remove_filter(gdk_get_default_root_window(),
                             reinterpret_cast<GdkFilterFunc>(&GlobalShortcuts::filter), this);
}

void GlobalShortcuts::install_filter() {
  if (filter_installed_) return;
  gdk_window_add_filter(gdk_get_default_root_window(),
                        reinterpret_cast<GdkFilterFunc>(&GlobalShortcuts::filter), this);
  filter_installed_ = true;
}

Status GlobalShortcuts::grab(const std::string& text, const Accelerator& accelerator) {
  Display* dpy = x_display();
  if (!dpy) return error("global shortcuts need an X11 display");
  KeySym sym = keyval_for(accelerator.key);
  KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
  if (keycode == 0) return error("no key on this keyboard for `" + accelerator.key + "`");
  unsigned mods = x_modifiers(accelerator.modifiers);
  ::Window root = DefaultRootWindow(dpy);

  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockVariants)
    XGrabKey(dpy, keycode, mods | lock, root, 0, GrabModeAsync, GrabModeAsync);
  XSync(dpy, 0);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Another client holds it: release whatever variants we did get.
    gdk_x11_display_error_trap_push(display);
    for (unsigned lock : kLockVariants) XUngrabKey(dpy, keycode, mods | lock, root);
    XSync(dpy, 0);
    gdk_x11_display_error_trap_pop_ignored(display);
    return error("the key combination is already grabbed by another client");
  }
  // Without this, holding the keys would repeat press/release pairs.
  XkbSetDetectableAutoRepeat(dpy, 1, nullptr);
  grabs_.push_back({text, keycode, mods});
  install_filter();
  return {};
}

int GlobalShortcuts::filter(void* xevent, void* /*event*/, void* data) {
  auto* self = static_cast<GlobalShortcuts*>(data);
  auto* ev = static_cast<XEvent*>(xevent);
  if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const unsigned state = ev->xkey.state & ~kIgnoredMask;
  const bool press = ev->type == KeyPress;
  for (Grab& g : self->grabs_) {
    if (g.keycode != ev->xkey.keycode) continue;
    // A release counts whatever modifiers are still down: the user may let go
    // of them first.
    if (press ? g.modifiers != state : !g.pressed) continue;
    if (press && g.pressed) return GDK_FILTER_REMOVE;  // auto-repeat
    g.pressed = press;
    self->callback_(g.text, press ? ShortcutState::Pressed : ShortcutState::Released);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace platform::gtk
