// STUB: stands in for ipc.cpp until the page bridge is merged; delete then.
// Pages get no bridge and every frame counts as remote.

#include "gtk/ipc.hpp"

namespace platform::gtk {

void ipc_setup_context(WebKitWebContext*) {}

void ipc_attach_view(WebKitWebView*, Core&, const std::string&) {}

std::string ipc_bridge_script(std::string_view) { return {}; }

Status ipc_deliver_event(WebKitWebView*, const EventDelivery&) {
  return error("page events are not wired up (ipc stub)");
}

PageOrigin classify_frame(bool, std::string_view frame_uri) {
  return PageOrigin::remote(std::string(frame_uri));
}

}  // namespace platform::gtk
