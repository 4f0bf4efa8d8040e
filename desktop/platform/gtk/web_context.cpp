// The one web context all windows share.

#include <cstring>
#include <string>
#include <vector>

#include "gtk/gtk_backend.hpp"
#include "gtk/ipc.hpp"
#include "platform/defaults.hpp"
#include "platform/protocols.hpp"

namespace platform::gtk {

namespace {

// Spelling dictionaries are named like "en_US": the locale names without an
// encoding or modifier, and without the neutral C locale.
std::vector<std::string> desktop_languages() {
  // With names such as "en_US.UTF-8", "en_US", "en.UTF-8", "en" and "C", only "en_US" and "en"
  // remain, in the library's order.
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    std::string_view n(*name);
    if (n == "C" || n == "POSIX" || n.find_first_of(".@") != std::string_view::npos) continue;
    languages.emplace_back(n);
  }
  return languages;
}

bool spell_checking_wanted() {
  auto value = registered_default("WebContinuousSpellCheckingEnabled");
  // Spell checking is turned on only for a registered default that is a boolean and true. A
  // missing or non-boolean value leaves it off.
  return value && value->is_bool() && value->as_bool();
}

}  // namespace

WebKitWebContext* make_web_context(Core& core, const std::filesystem::path& web_extension_dir) {
  const ShellConfig& config = core.config();
  g_autofree gchar* data_dir =
      g_build_filename(g_get_user_data_dir(), config.identifier.c_str(), nullptr);
  g_autofree gchar* cache_dir =
      g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), nullptr);
  // Website data and cache live in folders named by the identifier under the user's data and cache
  // directories. The local reference to the manager is released once the context has been built
  // with it.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  const std::string scheme(kAppScheme);
  // Display-isolated: a remote page can neither frame nor load the application's pages.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
  // The config is passed as user data with no destroy notify, so it must outlive the context. The
  // const_cast only fits it into a gpointer; the handler reads it as const.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer config) {
        serve_app_request(request, *static_cast<const ShellConfig*>(config));
      },
      const_cast<ShellConfig*>(&config), nullptr);

  ipc_setup_context(context, web_extension_dir);

  if (spell_checking_wanted()) {
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    std::vector<std::string> languages = desktop_languages();
    if (!languages.empty()) {
      // The names point into languages, which stays alive through the call, and the trailing null
      // ends the array.
      std::vector<const gchar*> names;
      for (const auto& l : languages) names.push_back(l.c_str());
      names.push_back(nullptr);
      webkit_web_context_set_spell_checking_languages(context, names.data());
    }
  }
  return context;
}

}  // namespace platform::gtk
