#pragma once
// Calls from pages to the application, and events back to them.
//
// A web-process extension (webext/page_calls.cpp) defines the page's call
// function in every document and tags each call with the frame and document
// that made it; it drops calls, answers and events of documents that are gone.
// Only the UI process decides what a call may do, and it trusts what the web
// process says no further than what it knows itself: a call counts as the
// application's own page only when the view's committed page is one, and the
// call comes from the document that announced itself first after that commit.
// WebKit's script-message handlers cannot say which frame posted a message,
// which is why they are not used.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Main thread. Hands an event to the listener's document, and to no other: a
// view whose page has changed since the listener registered gets nothing.
Status ipc_deliver_event(WebKitWebView* view, const EventDelivery& delivery);

// What the UI process itself knows of a view's page: whether the last
// committed load was an application page, and the document that announced
// itself first after that commit (none yet, or none at all for a page that
// runs no script).
struct CommittedPage {
  bool app_page = false;
  std::optional<std::uint64_t> document;
};

// One call as the extension sends it, decoded: the command name exactly as
// the page wrote it (see json::parse_exact_string), and who made the call.
struct PageCall {
  std::string command;
  std::variant<json::Value, Invoke::Bytes> args;
  bool main_frame = false;
  std::string frame_uri;
  std::uint64_t document = 0;
};
Result<PageCall> decode_page_call(GVariant* params);

// The origin the access decision sees: local, with its document, for the main
// frame of an application page that is the view's committed page; remote
// with the frame's address otherwise.
PageOrigin classify_call(const PageCall& call, const CommittedPage& page);

// The event as the listener's handler receives it: {event, id, payload}.
std::string ipc_event_message(const EventDelivery& delivery);

}  // namespace platform::gtk
