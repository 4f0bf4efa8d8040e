// Where the application's windows may go, and what goes to the opener instead.

#include <gtest/gtest.h>

#include "platform/navigation.hpp"
#include "shell_fixture.hpp"

namespace larkspin::testing {
namespace {

using platform::NavigationVerdict;

// The second argument is false for a navigation inside a window and true for a request to open a
// new window. The application's own origin, the listed about: pages and URLs with a path, query or
// fragment load in a window but are dropped for new windows. http, https, mailto and tel go to the
// opener in both cases, and every other scheme or look-alike is dropped.
TEST(NavigationVerdict, WindowsStayOnTheApplication) {
  struct Case {
    const char* url;
    NavigationVerdict in_window;
    NavigationVerdict new_window;
  };
  // Short names that keep the case table readable.
  constexpr auto Load = NavigationVerdict::Load;
  constexpr auto Open = NavigationVerdict::Open;
  constexpr auto Drop = NavigationVerdict::Drop;
  const Case cases[] = {
      {"app://localhost/index.html", Load, Drop},
      {"app://localhost/w/1/p/2?x=1#y", Load, Drop},
      {"app://localhost", Load, Drop},
      {"about:blank", Load, Drop},
      {"about:blank#x", Load, Drop},
      {"about:srcdoc", Load, Drop},
      {"https://example.com/", Open, Open},
      {"http://127.0.0.1:8000/attack.html", Open, Open},
      {"mailto:a@example.com", Open, Open},
      {"tel:+123", Open, Open},
      // Look-alikes of the application's origin are somebody else's.
      {"app://localhost.evil.example/", Drop, Drop},
      {"app://localhost:1/", Drop, Drop},
      {"app://evil/", Drop, Drop},
      {"about:blankx", Drop, Drop},
      {"about:config", Drop, Drop},
      // Schemes nobody is handed.
      {"file:///etc/passwd", Drop, Drop},
      {"larkspin:/w/1/notes", Drop, Drop},
      {"x-custom:anything", Drop, Drop},
      {"data:text/html,<p>x</p>", Drop, Drop},
      {"blob:app://localhost/0f1e", Drop, Drop},
      {"javascript:alert(1)", Drop, Drop},
      {"ftp://example.com/", Drop, Drop},
      {"", Drop, Drop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(platform::navigation_verdict(c.url, false), c.in_window);
    EXPECT_EQ(platform::navigation_verdict(c.url, true), c.new_window);
  }
}

using WindowNavigationTest = ShellTest;

// window_navigation returns true only when the window should load the URL itself. Opener addresses
// are handed to the desktop opener instead, while dropped ones vanish silently. Slicing from
// before isolates the entries each window added, which are exactly the two opener addresses.
TEST_F(WindowNavigationTest, AddressesOfTheOpenersSchemesGoThereAndNothingLoads) {
  for (const char* label : {"main", "quick"}) {
    const std::size_t before = mock->desktop_services().opened().size();
    EXPECT_FALSE(platform::window_navigation(app->core(), label, "https://example.com/a", false));
    EXPECT_FALSE(platform::window_navigation(app->core(), label, "mailto:a@example.com", true));
    EXPECT_FALSE(platform::window_navigation(app->core(), label, "file:///etc/passwd", false));
    EXPECT_FALSE(platform::window_navigation(app->core(), label, "app://localhost/", true));
    EXPECT_TRUE(platform::window_navigation(app->core(), label, "app://localhost/index.html", false));
    const auto opened = mock->desktop_services().opened();
    EXPECT_EQ(std::vector<std::string>(opened.begin() + before, opened.end()),
              (std::vector<std::string>{"https://example.com/a", "mailto:a@example.com"}))
        << label;
  }
}

// The hand-off carries the same rights as the pages' own opener calls: a
// window whose pages may not open addresses hands nothing over.
TEST_F(WindowNavigationTest, OnlyUnderThePagesOwnGrantAndScope) {
  // The window "other" has no grant for the opener call, so the refusal names the permission it
  // lacks.
  auto refused = platform::open_for_window(app->core(), "other", "https://example.com/");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("plugin:opener|open_url not allowed"), std::string::npos)
      << refused.error();
  // main holds the grant, but ftp lies outside its scope, so the exact scope message comes back.
  auto out_of_scope = platform::open_for_window(app->core(), "main", "ftp://example.com/");
  ASSERT_FALSE(out_of_scope.ok());
  EXPECT_EQ(out_of_scope.error(), "Not allowed to open url ftp://example.com/");
  // Neither refusal reached the desktop opener.
  EXPECT_TRUE(mock->desktop_services().opened().empty());
}

}  // namespace
}  // namespace larkspin::testing
