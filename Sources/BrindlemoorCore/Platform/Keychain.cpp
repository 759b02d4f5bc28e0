#include "Platform/Keychain.h"

#include "Platform/OnDemandLibrary.h"

// GLib's headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
// For the search that answers with object paths, which libsecret ships as its unstable part.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace brindlemoor {

namespace {

// libsecret, and the GLib object system and GIO it brings, load with the first keychain call: few
// runs of the program touch the keychain, and every start would pay for loading them.
struct SecretLibrary {
    OnDemandLibrary library{"libsecret-1.so.0"};
    BRINDLEMOOR_LIBRARY_FUNCTION(serviceType, secret_service_get_type);
    BRINDLEMOOR_LIBRARY_FUNCTION(open, secret_service_open_sync);
    BRINDLEMOOR_LIBRARY_FUNCTION(lookup, secret_service_lookup_sync);
    BRINDLEMOOR_LIBRARY_FUNCTION(store, secret_service_store_sync);
    BRINDLEMOOR_LIBRARY_FUNCTION(clear, secret_service_clear_sync);
    BRINDLEMOOR_LIBRARY_FUNCTION(searchPaths, secret_service_search_for_dbus_paths_sync);
    BRINDLEMOOR_LIBRARY_FUNCTION(itemForPath, secret_item_new_for_dbus_path_sync);
    BRINDLEMOOR_LIBRARY_FUNCTION(dbusErrorQuark, g_dbus_error_quark);
    BRINDLEMOOR_LIBRARY_FUNCTION(valueNew, secret_value_new);
    BRINDLEMOOR_LIBRARY_FUNCTION(valueGet, secret_value_get);
    BRINDLEMOOR_LIBRARY_FUNCTION(valueUnref, secret_value_unref);
    BRINDLEMOOR_LIBRARY_FUNCTION(itemAttributes, secret_item_get_attributes);
    BRINDLEMOOR_LIBRARY_FUNCTION(objectUnref, g_object_unref);
};

const SecretLibrary &secret()
{
    static SecretLibrary loaded;
    return loaded;
}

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

// A connection of our own for each call. The process-wide one caches items by their object path,
// and the Secret Service reuses the paths of deleted items, so a cache shared over time (with the
// application or the other helper changing items meanwhile) could answer with another item's data.
class Connection final {
public:
    Connection()
    {
        if (const std::optional<QString> &missing = secret().library.failure()) {
            m_failure = QStringLiteral("the Secret Service library is missing (%1)").arg(*missing);
            return;
        }
        GError *error = nullptr;
        m_service = secret().open(secret().serviceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        m_failure = takeFailure(error);
        if (!m_service && !m_failure)
            m_failure = QStringLiteral("the Secret Service did not answer");
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection()
    {
        if (m_service)
            secret().objectUnref(m_service);
    }
    [[nodiscard]] SecretService *service() const { return m_service; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }

private:
    SecretService *m_service = nullptr;
    std::optional<QString> m_failure;
};

// A call fails when another process deletes an item it is loading; such a call is tried again. A
// Secret Service that cannot be reached is reported at once.
constexpr int attempts = 3;

template <typename Result, typename Call>
Result withRetries(Call call)
{
    Result result;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const Connection connection;
        if (connection.failure()) {
            result = Result{};
            result.failure = connection.failure();
            return result;
        }
        result = call(connection.service());
        if (!result.failure)
            break;
    }
    return result;
}

struct Outcome {
    std::optional<QString> failure;
};

} // namespace

KeychainLookup Keychain::read(const QString &service, const QString &account)
{
    return withRetries<KeychainLookup>([&](SecretService *secretService) {
        GError *error = nullptr;
        SecretValue *value = secret().lookup(secretService, schema(), attributes(service, account).get(),
                                             nullptr, &error);
        KeychainLookup lookup;
        lookup.failure = takeFailure(error);
        if (value) {
            gsize length = 0;
            const gchar *bytes = secret().valueGet(value, &length);
            lookup.value = QByteArray(bytes, static_cast<qsizetype>(length));
            secret().valueUnref(value);
        }
        return lookup;
    });
}

std::optional<QString> Keychain::store(const QString &service, const QString &account, const QByteArray &value)
{
    const QByteArray label = (QStringLiteral("Brindlemoor: ") + account).toUtf8();
    return withRetries<Outcome>([&](SecretService *secretService) {
        GError *error = nullptr;
        SecretValue *item = secret().valueNew(value.constData(), value.size(), "text/plain");
        // Replaces the item with the same attributes, if there is one.
        secret().store(secretService, schema(), attributes(service, account).get(), SECRET_COLLECTION_DEFAULT,
                       label.constData(), item, nullptr, &error);
        secret().valueUnref(item);
        return Outcome{takeFailure(error)};
    }).failure;
}

std::optional<QString> Keychain::remove(const QString &service, const QString &account)
{
    return withRetries<Outcome>([&](SecretService *secretService) {
        GError *error = nullptr;
        // FALSE without an error only means that nothing matched.
        secret().clear(secretService, schema(), attributes(service, account).get(), nullptr, &error);
        return Outcome{takeFailure(error)};
    }).failure;
}

KeychainListing Keychain::accounts(const QString &service)
{
    return withRetries<KeychainListing>([&](SecretService *secretService) {
        KeychainListing listing;
        GError *error = nullptr;
        gchar **unlocked = nullptr;
        gchar **locked = nullptr;
        if (!secret().searchPaths(secretService, schema(), attributes(service, std::nullopt).get(), nullptr, &unlocked,
                                  &locked, &error)) {
            listing.failure = takeFailure(error);
            return listing;
        }
        // Each item is loaded after the search, one by one: one that another program removed
        // meanwhile is not listed, where a search that loads them all would fail as a whole.
        for (gchar **paths : {unlocked, locked}) {
            for (gchar **path = paths; path && *path && !listing.failure; ++path) {
                SecretItem *item = secret().itemForPath(secretService, *path, SECRET_ITEM_NONE, nullptr, &error);
                if (!item) {
                    if (g_error_matches(error, secret().dbusErrorQuark(), G_DBUS_ERROR_UNKNOWN_METHOD))
                        g_clear_error(&error);
                    else
                        listing.failure = takeFailure(error);
                    continue;
                }
                GHashTable *found = secret().itemAttributes(item);
                if (const auto *name = static_cast<const gchar *>(g_hash_table_lookup(found, "account")))
                    listing.accounts.append(QString::fromUtf8(name));
                g_hash_table_unref(found);
                secret().objectUnref(item);
            }
        }
        g_strfreev(unlocked);
        g_strfreev(locked);
        return listing;
    });
}

} // namespace brindlemoor
