#include "gtk/secrets.hpp"

#include <libsecret/secret.h>

#include <cstring>
#include <memory>

namespace platform::gtk {

namespace {

// What libsecret leaves unsaid when the user dismisses the prompt of a read.
constexpr std::string_view kStillLocked = "Cannot read a locked item";

struct ItemsDeleter {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using Items = std::unique_ptr<GList, ItemsDeleter>;

GHashTable* attributes_of(const SecretEntry& entry) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"),
                      const_cast<char*>(entry.account.c_str()));
  return attributes;
}

// No bus, no service, a missing or locked collection, a dismissed prompt: the
// store cannot be used. Anything else is the store failing.
Error failure_of(GError* error) {
  if (!error) return secret_store_failure("unknown error");
  g_dbus_error_strip_remote_error(error);
  const bool unusable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                        g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
                        g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
  Error out = unusable ? secret_access_error(error->message) : secret_store_failure(error->message);
  g_error_free(error);
  return out;
}

// g_utf8_validate stops at a NUL byte, which is text all the same.
bool is_text(const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const auto* nul = static_cast<const char*>(std::memchr(data, '\0', end - data));
    const char* stop = nul ? nul : end;
    if (!g_utf8_validate(data, stop - data, nullptr)) return false;
    data = nul ? nul + 1 : end;
  }
  return true;
}

// The entry's items, with a prompt to unlock those that are locked. libsecret's
// own lookup and clear report an item the user left locked as missing, which
// would read as "signed out" or "deleted".
Result<Items> find_items(const SecretEntry& entry, int flags) {
  g_autoptr(GHashTable) attributes = attributes_of(entry);
  GError* error = nullptr;
  GList* found = secret_service_search_sync(
      nullptr, nullptr, attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | flags), nullptr,
      &error);
  if (error) {
    g_list_free_full(found, g_object_unref);
    return failure_of(error);
  }
  return Items(found);
}

}  // namespace

Result<std::optional<std::string>> SecretServiceStore::get(const SecretEntry& entry) {
  auto items = find_items(entry, SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return error(items.error());
  if (!*items) return std::optional<std::string>{};
  for (GList* l = items->get(); l; l = l->next) {
    auto* item = SECRET_ITEM(l->data);
    if (secret_item_get_locked(item)) continue;
    g_autoptr(SecretValue) value = secret_item_get_secret(item);
    if (!value) return secret_store_failure("the item's secret was not returned");
    gsize size = 0;
    const gchar* data = secret_value_get(value, &size);
    if (!is_text(data, size)) return error(std::string(kSecretNotText));
    return std::optional<std::string>(std::string(data, size));
  }
  return secret_access_error(kStillLocked);
}

Status SecretServiceStore::set(const SecretEntry& entry, std::string_view value) {
  g_autoptr(GHashTable) attributes = attributes_of(entry);
  g_autoptr(SecretValue) secret =
      secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
  GError* error = nullptr;
  // Into a locked collection, libsecret asks for the unlock itself.
  if (!secret_service_store_sync(nullptr, nullptr, attributes, SECRET_COLLECTION_DEFAULT,
                                 entry.label.c_str(), secret, nullptr, &error))
    return failure_of(error);
  return {};
}

Status SecretServiceStore::remove(const SecretEntry& entry) {
  auto items = find_items(entry, 0);
  if (!items) return error(items.error());
  for (GList* l = items->get(); l; l = l->next) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, &error)) return failure_of(error);
  }
  return {};
}

}  // namespace platform::gtk
