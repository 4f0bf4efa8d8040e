#include "config/permissions.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace larkspin::config {
namespace {

using platform::CommandGrant;

// Each row is one permission set or single permission of the grant, with the
// commands it allows. A command listed by two rows gets two grants, as
// window is_fullscreen does.
// clang-format off
constexpr std::string_view kAppDefault[] = {"bundle_type", "identifier", "name", "platform_version",
    "register_listener", "remove_listener", "supports_multiple_windows", "version"};
constexpr std::string_view kDeepLinkDefault[] = {"get_current"};
constexpr std::string_view kEventDefault[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kImageDefault[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kMenuDefault[] = {"append", "create_default", "get", "insert",
    "is_checked", "is_enabled", "items", "new", "popup", "prepend", "remove", "remove_at",
    "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"};
constexpr std::string_view kNotificationDefault[] = {"batch", "cancel", "check_permissions",
    "create_channel", "delete_channel", "get_active", "get_pending", "is_permission_granted",
    "list_channels", "notify", "permission_state", "register_action_types", "register_listener",
    "remove_active", "remove_listener", "request_permission", "show"};
// The opener's default set also holds the URL scope (plugin_scopes below).
constexpr std::string_view kOpenerDefault[] = {"open_url", "reveal_item_in_dir"};
constexpr std::string_view kPathDefault[] = {"basename", "dirname", "extname", "is_absolute",
    "join", "normalize", "resolve", "resolve_directory"};
// Not the process default set: pages may restart the program but not end it.
constexpr std::string_view kProcessAllowRestart[] = {"restart"};
constexpr std::string_view kResourcesDefault[] = {"close"};
constexpr std::string_view kTrayDefault[] = {"get_by_id", "new", "remove_by_id", "set_icon",
    "set_icon_as_template", "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
constexpr std::string_view kUpdaterDefault[] = {"check", "download", "download_and_install",
    "install"};
constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "internal_toggle_devtools",
    "webview_position", "webview_size"};
constexpr std::string_view kWebviewSingle[] = {"print"};
constexpr std::string_view kWindowDefault[] = {"activity_name", "available_monitors",
    "current_monitor", "cursor_position", "get_all_windows", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
    "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"};
// The window default set changes no window but for maximising; these are the
// changes pages get besides. is_fullscreen repeats its own single permission.
// The quick-capture window has no frame: its page moves it by its form.
constexpr std::string_view kWindowSingle[] = {"close", "hide", "is_fullscreen", "set_badge_count",
    "set_focus", "set_fullscreen", "show", "start_dragging", "unminimize"};
// clang-format on

struct GrantRow {
  std::string_view plugin;
  std::span<const std::string_view> commands;
};

constexpr GrantRow kGranted[] = {
    {"app", kAppDefault},
    {"deep-link", kDeepLinkDefault},
    {"event", kEventDefault},
    {"image", kImageDefault},
    {"menu", kMenuDefault},
    {"notification", kNotificationDefault},
    {"opener", kOpenerDefault},
    {"path", kPathDefault},
    {"process", kProcessAllowRestart},
    {"resources", kResourcesDefault},
    {"tray", kTrayDefault},
    {"updater", kUpdaterDefault},
    {"webview", kWebviewDefault},
    {"webview", kWebviewSingle},
    {"window", kWindowDefault},
    {"window", kWindowSingle},
};

constexpr std::string_view kWindowLabels[] = {"main", "quick"};

constexpr std::string_view kOpenerAllowedUrls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

}  // namespace

platform::WindowPermissions window_permissions() {
  CommandGrant grant;
  grant.origin = platform::OriginPattern::local();
  for (std::string_view label : kWindowLabels) grant.window_labels.emplace_back(std::string(label));

  platform::WindowPermissions table;
  for (const GrantRow& row : kGranted) {
    for (std::string_view command : row.commands) {
      std::string key = "plugin:";
      key += row.plugin;
      key += '|';
      key += command;
      table.allowed[std::move(key)].push_back(grant);
    }
  }

  platform::ScopeRules opener;
  for (std::string_view url : kOpenerAllowedUrls)
    opener.allow.emplace_back(platform::json::Object{{"url", platform::json::Value(url)}});
  table.plugin_scopes.emplace("opener", std::move(opener));
  return table;
}

}  // namespace larkspin::config
