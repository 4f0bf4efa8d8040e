#pragma once
// Calls from pages to the application, and events back to them.
//
// A web-process extension defines the page's call function in every frame and
// tags each call with the frame that made it (main frame or not, and its URI);
// only the UI process decides what that frame may do. WebKit's script-message
// handlers cannot say which frame posted a message, which is why they are not used.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/json.hpp"

namespace platform::gtk {

// Once per web context, before its first web view: tells WebKit where the
// extension is.
void ipc_setup_context(WebKitWebContext* context, const std::filesystem::path& extension_dir);

// Per web view, when it is created: answers the view's calls through
// core.handle_page_call with the view's label as window and web-view label.
void ipc_attach_view(WebKitWebView* view, Core& core, const std::string& label);

// The platform's page-side script for a window: defines window.__PLATFORM_IPC__
// (invoke, listen, emit, emitTo, windowLabel) and nothing else. Injected at
// document start into the top frame of application pages only (allow list
// "app://localhost/*"), ahead of the window's and the plug-ins' scripts.
std::string ipc_bridge_script(std::string_view label);

// Main thread. Runs the page-side handler of one listener; a view that does not
// show an application page gets nothing.
Status ipc_deliver_event(WebKitWebView* view, const EventDelivery& delivery);

// The script ipc_deliver_event runs in the page: hands {event, id, payload} to
// the handler registered under delivery.handler, and does nothing in a page
// without the bridge.
std::string ipc_event_script(const EventDelivery& delivery);

// One call as the extension sends it, (command, args, is_main_frame, frame_uri)
// with args a JSON text or bytes, decoded and with its origin decided.
struct PageCall {
  std::string command;
  std::variant<json::Value, Invoke::Bytes> args;
  PageOrigin origin;
};
Result<PageCall> decode_page_call(GVariant* params);

// The origin of a frame as the access decision sees it: local for a page of the
// application's own scheme and host in the main frame, remote with its URI otherwise.
PageOrigin classify_frame(bool is_main_frame, std::string_view frame_uri);

}  // namespace platform::gtk
