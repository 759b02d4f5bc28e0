#include "Platform/Keychain.h"

// GLib's headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace brindlemoor {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema definition = [] {
        SecretSchema value{};
        value.name = Keychain::schemaName;
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &definition;
}

struct HashTableDeleter {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

Attributes attributes(const QString &service, const std::optional<QString> &account)
{
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.toUtf8().constData()));
    if (account)
        g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account->toUtf8().constData()));
    return table;
}

// The error's text, freeing it; nothing when there was none.
std::optional<QString> takeFailure(GError *error)
{
    if (!error)
        return std::nullopt;
    QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message.isEmpty() ? QStringLiteral("the Secret Service did not answer") : message;
}

} // namespace

KeychainLookup Keychain::read(const QString &service, const QString &account)
{
    GError *error = nullptr;
    SecretValue *value = secret_password_lookupv_binary_sync(schema(), attributes(service, account).get(), nullptr, &error);
    KeychainLookup lookup;
    lookup.failure = takeFailure(error);
    if (value) {
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        lookup.value = QByteArray(bytes, static_cast<qsizetype>(length));
        secret_value_unref(value);
    }
    return lookup;
}

std::optional<QString> Keychain::store(const QString &service, const QString &account, const QByteArray &value)
{
    GError *error = nullptr;
    SecretValue *secret = secret_value_new(value.constData(), value.size(), "text/plain");
    const QByteArray label = (QStringLiteral("Brindlemoor: ") + account).toUtf8();
    secret_password_storev_binary_sync(schema(), attributes(service, account).get(), SECRET_COLLECTION_DEFAULT,
                                       label.constData(), secret, nullptr, &error);
    secret_value_unref(secret);
    return takeFailure(error);
}

std::optional<QString> Keychain::remove(const QString &service, const QString &account)
{
    GError *error = nullptr;
    // FALSE without an error only means that nothing matched.
    secret_password_clearv_sync(schema(), attributes(service, account).get(), nullptr, &error);
    return takeFailure(error);
}

KeychainListing Keychain::accounts(const QString &service)
{
    GError *error = nullptr;
    GList *items = secret_password_searchv_sync(schema(), attributes(service, std::nullopt).get(), SECRET_SEARCH_ALL,
                                                nullptr, &error);
    KeychainListing listing;
    listing.failure = takeFailure(error);
    for (GList *entry = items; entry; entry = entry->next) {
        auto *retrievable = static_cast<SecretRetrievable *>(entry->data);
        GHashTable *found = secret_retrievable_get_attributes(retrievable);
        if (const auto *account = static_cast<const gchar *>(g_hash_table_lookup(found, "account")))
            listing.accounts.append(QString::fromUtf8(account));
        g_hash_table_unref(found);
    }
    g_list_free_full(items, g_object_unref);
    return listing;
}

} // namespace brindlemoor
