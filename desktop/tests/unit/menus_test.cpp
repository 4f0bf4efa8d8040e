// The menu bar and the tray as the shell hands them to the platform, and the
// setup steps that install them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/menus.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using platform::MenuEntry;

// Uses the enum's underlying number, so expected lists can compare kinds of standard items without
// their names.
std::string standard(platform::PredefinedKind kind, const std::string& about = "") {
  return "<" + std::to_string(static_cast<int>(kind)) + ":" + about + ">";
}

// One line an entry: "id|label|keys" for own items (keys as modifier bits and
// key), "<kind:about name>" for standard items, "-" for separators.
std::string describe(const MenuEntry& entry) {
  // keys is the decimal modifier bits, a plus sign and the key. For example, 3+T is Shift|Control
  // with T and 6+N is Control|Alt with N. An item with no accelerator still keeps its trailing
  // "|".
  if (auto* item = std::get_if<platform::MenuItem>(&entry.value)) {
    std::string keys = item->accelerator ? std::to_string(item->accelerator->modifiers) + "+" +
                                               item->accelerator->key
                                         : "";
    return item->id + "|" + item->label + "|" + keys + (item->enabled ? "" : "|disabled");
  }
  if (auto* item = std::get_if<platform::PredefinedItem>(&entry.value))
    return standard(item->kind, item->about_name);
  if (std::holds_alternative<platform::Separator>(entry.value)) return "-";
  // Any other alternative is taken to be a Submenu. std::get throws bad_variant_access if it is
  // not.
  return "submenu " + std::get<platform::Submenu>(entry.value).title;
}

std::vector<std::string> describe(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(describe(e));
  return out;
}

// at throws when the index is out of range, and std::get throws if that entry is not a submenu.
const platform::Submenu& submenu(const platform::Menu& menu, std::size_t i) {
  return std::get<platform::Submenu>(menu.at(i).value);
}

// Modifier bits: Shift 1, Control 2, Alt 4.
constexpr const char* kCtrl = "2+";

// In this environment CmdOrCtrl resolves to Control (bit 2). The Go menu has no 7: Notes sits on
// 8. Items without keys, such as Switch Theme, keep their trailing "|".
TEST(MenuBar, SevenMenusInOrderWithEveryEntry) {
  using K = platform::PredefinedKind;
  const platform::Menu bar = menu_bar("Larkspin");
  ASSERT_EQ(bar.size(), 7u);
  const std::vector<std::vector<std::string>> expected = {
      {standard(K::About, "Larkspin"), "app:check-updates|Check for Updates\u2026|", "-",
       std::string("cmd:nav.settings|Settings\u2026|") + kCtrl + ",", "-", standard(K::Quit)},
      {std::string("cmd:pages.new|New Page|") + kCtrl + "N", "cmd:tasks.new|New Task|3+T",
       std::string("cmd:page.print|Print\u2026|") + kCtrl + "P", "-", "app:quick-capture|Quick Capture\u2026|6+N",
       "-", standard(K::CloseWindow)},
      {standard(K::Undo), standard(K::Redo), "-", standard(K::Cut), standard(K::Copy), standard(K::Paste),
       standard(K::SelectAll)},
      {std::string("cmd:app.palette|Search or Run a Command\u2026|") + kCtrl + "K",
       std::string("cmd:app.sidebar|Toggle Sidebar|") + kCtrl + "\\", "cmd:app.theme|Switch Theme|", "-",
       standard(K::Fullscreen)},
      {std::string("cmd:nav.today|Today|") + kCtrl + "1", std::string("cmd:nav.upcoming|Upcoming|") + kCtrl + "2",
       std::string("cmd:nav.my|My Tasks|") + kCtrl + "3", std::string("cmd:nav.team|Team|") + kCtrl + "4",
       std::string("cmd:nav.all|All tasks|") + kCtrl + "5",
       std::string("cmd:nav.calendar|Calendar|") + kCtrl + "6",
       std::string("cmd:nav.notes|Notes|") + kCtrl + "8"},
      {standard(K::Minimize), standard(K::Maximize)},
      {std::string("cmd:app.shortcuts|Keyboard Shortcuts|") + kCtrl + "/"},
  };
  const std::vector<std::string> titles = {"Larkspin", "File", "Edit", "View", "Go", "Window", "Help"};
  for (std::size_t i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(submenu(bar, i).title, titles[i]);
    EXPECT_TRUE(submenu(bar, i).enabled);
    EXPECT_EQ(describe(submenu(bar, i).entries), expected[i]) << titles[i];
  }
}

// Every row that has an accelerator string must produce an accelerator, and a row without one must
// not.
TEST(MenuBar, EveryTableAcceleratorParses) {
  // The platform drops an accelerator it cannot read without a word.
  for (auto rows : {std::span<const MenuTableRow>(file_menu_rows), std::span<const MenuTableRow>(view_menu_rows),
                    std::span<const MenuTableRow>(go_menu_rows), std::span<const MenuTableRow>(help_menu_rows)})
    for (const auto& row : rows)
      EXPECT_EQ(menu_item_from_row(row).accelerator.has_value(), row.accelerator.has_value()) << row.id;
}

// The row id gains the cmd: prefix. An unreadable key leaves the item enabled but without an
// accelerator.
TEST(MenuBar, UnreadableAcceleratorLeavesTheItemWithoutOne) {
  const MenuTableRow row{"x.y", "X", "CmdOrCtrl+Nope"};
  auto item = menu_item_from_row(row);
  EXPECT_EQ(item.id, "cmd:x.y");
  EXPECT_EQ(item.label, "X");
  EXPECT_TRUE(item.enabled);
  EXPECT_FALSE(item.accelerator);
}

// The product name passed in becomes the first menu's title, the About item's name, and the first
// and last tray labels.
TEST(MenuBar, TitlesAndLabelsFollowTheProductName) {
  const platform::Menu bar = menu_bar("Other");
  EXPECT_EQ(submenu(bar, 0).title, "Other");
  EXPECT_EQ(std::get<platform::PredefinedItem>(submenu(bar, 0).entries[0].value).about_name, "Other");
  const auto tray = describe(tray_menu("Other"));
  EXPECT_EQ(tray.front(), "app:show|Open Other|");
  EXPECT_EQ(tray.back(), "app:quit|Quit Other|");
}

// Tray items reuse menu bar ids, but only quick capture keeps its keys here (6+N).
TEST(TrayMenu, EightEntriesInOrder) {
  EXPECT_EQ(describe(tray_menu("Larkspin")),
            (std::vector<std::string>{"app:show|Open Larkspin|", "app:quick-capture|Quick Capture\u2026|6+N",
                                      "-", "cmd:nav.today|Today|", "cmd:nav.upcoming|Upcoming|",
                                      "cmd:pages.new|New Page|", "-", "app:quit|Quit Larkspin|"}));
}

using MenuSetupTest = ShellTest;

// Geometry calls are filtered out before comparing. The PNG is decoded before the tray is created,
// the global shortcut Alt+CmdOrCtrl+N comes after the tray, and the main window comes last. The
// installed bar must match menu_bar for the same name.
TEST_F(MenuSetupTest, SetupInstallsMenuListenerAndTrayBeforeTheShortcutAndTheWindow) {
  ASSERT_TRUE(setup_app(*app).ok());
  std::vector<std::string> calls = mock->calls();
  std::erase_if(calls, [](const std::string& c) { return c.starts_with("set_window_geometry"); });
  EXPECT_EQ(calls, (std::vector<std::string>{"set_app_menu", "on_menu_event", "decode_png",
                                             "create_tray main-tray", "register_global_shortcut Alt+CmdOrCtrl+N",
                                             "create_window main"}));
  ASSERT_TRUE(mock->menus().app_menu());
  EXPECT_EQ(describe(*mock->menus().app_menu()), describe(menu_bar("Larkspin")));
}

// Checks the tray as created: a 64x64 template icon, the product name as tooltip, no title, and
// the menu opening on a left click. Title and tooltip changes made through the application's
// handle reach the platform tray, and set_title(nullopt) clears the title.
TEST_F(MenuSetupTest, TheTrayIcon) {
  ASSERT_TRUE(setup_app(*app).ok());
  auto tray = mock->menus().tray("main-tray");
  ASSERT_TRUE(tray);
  const platform::TrayIconOptions& o = tray->options;
  ASSERT_TRUE(o.icon);
  EXPECT_EQ(o.icon->width, 64u);
  EXPECT_EQ(o.icon->height, 64u);
  EXPECT_TRUE(o.icon_as_template);
  EXPECT_EQ(o.tooltip, "Larkspin");
  EXPECT_FALSE(o.title) << "no title until the client reports a count";
  EXPECT_TRUE(o.menu_on_left_click);
  EXPECT_EQ(describe(o.menu), describe(tray_menu("Larkspin")));

  auto icon = app->tray_by_id("main-tray");
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->set_title("3").ok());
  EXPECT_TRUE(icon->set_tooltip("Larkspin: 3 tasks due today").ok());
  EXPECT_EQ(mock->menus().tray("main-tray")->title, "3");
  EXPECT_EQ(mock->menus().tray("main-tray")->tooltip, "Larkspin: 3 tasks due today");
  EXPECT_TRUE(icon->set_title(std::nullopt).ok());
  EXPECT_FALSE(mock->menus().tray("main-tray")->title);
  // Looking up an id that was never created gives no handle.
  EXPECT_FALSE(app->tray_by_id("other-tray"));
}

}  // namespace
}  // namespace larkspin::testing
