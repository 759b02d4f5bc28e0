/*
 * Fetches an appcast feed, picks the newest item the chosen channel allows and turns the result
 * into a status that the rest of the program reads. The timer and interactive requests both go
 * through check(), which lets one request run at a time. Its outcome goes to found(),
 * foundNothing() or failed(), and then to finished(), which answers the waiting callbacks and
 * emits the signals. The callbacks get the status text those handlers leave in m_status, so
 * finished() has to come last.
 */
#include "Windows/UpdateManager.h"

#include "Support/EngineCall.h"

#include "Platform/BrindlemoorLog.h"
#include "Platform/HttpClient.h"

#include <QDesktopServices>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include <stdexcept>
#include <utility>

namespace brindlemoor {

namespace {

constexpr std::chrono::seconds feedTimeout{30};

// Keeps two results apart: an answer with an empty newest means the feed was read and offered
// nothing, while an outcome without any FeedAnswer means the check failed.
struct FeedAnswer {
    std::optional<AppcastItem> newest;
};

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    // fromString reads only the leading dotted numbers, so "1.2-rc1" compares as 1.2, and text
    // that starts with no number compares as 0.
    const QList<int> left = QVersionNumber::fromString(a).segments();
    const QList<int> right = QVersionNumber::fromString(b).segments();
    // Running to the longer length makes "1.2" equal to "1.2.0", which QVersionNumber's own
    // comparison would order as different.
    for (qsizetype index = 0; index < std::max(left.size(), right.size()); ++index) {
        const int x = index < left.size() ? left.at(index) : 0;
        const int y = index < right.size() ? right.at(index) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Reads the feed in one pass: fields gather in item between its start and end tags, and the end
// tag decides whether it replaces newest. The order of items in the feed does not matter, and of
// two equal versions the first is kept.
std::optional<AppcastItem> newestAppcastItem(const QByteArray &feed, UpdateReleaseChannel channel)
{
    QXmlStreamReader xml(feed);
    std::optional<AppcastItem> newest;
    std::optional<AppcastItem> item;
    bool sawChannel = false;
    QString shortVersion;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            // name() leaves out the namespace prefix, so the prefix is what separates the feed's
            // own channel element from the prefixed one that names an item's release channel.
            if (name == u"channel" && xml.prefix().isEmpty()) {
                sawChannel = true;
            } else if (name == u"item") {
                item.emplace();
                // Without this, an item lacking a short version would inherit the one from the
                // item before it.
                shortVersion.clear();
            } else if (item && name == u"enclosure") {
                const auto attributes = xml.attributes();
                for (const auto &attribute : attributes) {
                    if (attribute.name() == u"shortVersionString")
                        shortVersion = attribute.value().toString();
                    else if (attribute.name() == u"version" && item->version.isEmpty())
                        item->version = attribute.value().toString();
                }
            } else if (item && name == u"shortVersionString") {
                shortVersion = xml.readElementText().trimmed();
            } else if (item && name == u"version") {
                item->version = xml.readElementText().trimmed();
            } else if (item && name == u"channel") {
                item->channel = xml.readElementText().trimmed();
            } else if (item && name == u"link") {
                item->link = QUrl(xml.readElementText().trimmed());
            }
        } else if (xml.isEndElement() && xml.name() == u"item" && item) {
            // The short version wins wherever it was found: with version "412" and short version
            // "0.3.1", the item is compared as 0.3.1.
            if (!shortVersion.isEmpty())
                item->version = shortVersion;
            const bool allowed = !item->channel || (channel == UpdateReleaseChannel::beta && *item->channel == u"beta");
            if (allowed && !item->version.isEmpty() && (!newest || compareVersions(item->version, newest->version) > 0))
                newest = *item;
            item.reset();
        }
    }
    // Tested only after the loop, so a feed cut off midway is rejected even when complete items
    // were already read from it.
    if (xml.hasError() || !sawChannel)
        throw std::runtime_error("The update feed could not be read.");
    return newest;
}

UpdateManager::UpdateManager(bool startAutomatically, const AppPreferences &preferences, QString currentVersion,
                             QObject *parent)
    : QObject(parent), m_startAutomatically(startAutomatically)
{
    m_status.currentVersion = std::move(currentVersion);
    connect(&m_schedule, &QTimer::timeout, this, &UpdateManager::checkForUpdatesInBackground);
    // Also starts the schedule; the first automatic check comes one full interval later, not at
    // construction.
    applyPreferences(preferences);
}

void UpdateManager::applyPreferences(const AppPreferences &preferences)
{
    m_channel = preferences.updateChannel;
    m_customFeedURL = preferences.customUpdateFeedURL;
    // Stopping first means that switching automatic checks off takes effect at once, and that
    // applying any preferences starts the interval afresh.
    m_schedule.stop();
    if (m_startAutomatically && preferences.automaticallyCheckForUpdates) {
        m_schedule.setInterval(std::chrono::seconds(seconds(preferences.updateCheckInterval)));
        m_schedule.start();
    }
}

int UpdateManager::automaticCheckIntervalSeconds() const
{
    return m_schedule.isActive() ? m_schedule.interval() / 1000 : 0;
}

namespace {

// The host part of "scheme://user@host:port/path" exactly as the text spells it.
QString writtenHost(const QString &url)
{
    const qsizetype start = url.indexOf(QStringLiteral("://"));
    if (start < 0)
        return {};
    QStringView rest = QStringView(url).mid(start + 3);
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = rest.indexOf(end); at >= 0)
            rest = rest.left(at);
    if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0)
        rest = rest.mid(at + 1);
    // A bracketed IPv6 address has colons of its own, so it is left whole, along with any port
    // after it.
    if (!rest.startsWith(QLatin1Char('[')))
        if (const qsizetype colon = rest.indexOf(QLatin1Char(':')); colon >= 0)
            rest = rest.left(colon);
    return rest.toString();
}

} // namespace

bool UpdateManager::isValidFeedURL(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    // Plain http only to this machine, where nobody on the way can change the answer. The host is
    // taken as written: QUrl would lower-case "LOCALHOST" and read "127.1" as "127.0.0.1".
    const QString host = writtenHost(trimmed);
    return scheme == u"http" && (host == u"localhost" || host == u"127.0.0.1");
}

QUrl UpdateManager::effectiveFeedURL() const
{
    const QString custom = m_customFeedURL.trimmed();
    // The empty test is needed because isValidFeedURL accepts empty text as "no custom feed"; an
    // invalid address also falls back to the built-in feed.
    if (!custom.isEmpty() && isValidFeedURL(custom))
        return QUrl(custom);
    return builtInFeedURL;
}

void UpdateManager::checkForUpdatesInteractive(Answered answered)
{
    m_status.statusMessage = QStringLiteral("Checking for updates…");
    // A check already running answers this request too.
    if (answered)
        m_waiting.push_back(std::move(answered));
    // Set even when a scheduled check is already running: check() then returns at once, and the
    // running check shows as interactive from here on.
    m_interactive = true;
    check();
    emit statusNotifier().changed();
}

UpdateCheckStatus UpdateManager::updateStatus() const
{
    UpdateCheckStatus status = m_status;
    // A check the schedule started does not show as running.
    status.isChecking = m_checking && m_interactive;
    return status;
}

void UpdateManager::checkForUpdatesInBackground()
{
    check();
}

void UpdateManager::check()
{
    if (m_checking)
        return;
    m_checking = true;
    HttpRequest request;
    request.url = effectiveFeedURL();
    request.timeout = feedTimeout;
    const UpdateReleaseChannel channel = m_channel;
    // The first function captures copies instead of this, so preferences applied meanwhile change
    // the next check, not the running one.
    EngineCall::start(
        this,
        [request, channel](const CancellationToken &token) {
            const HttpResult result = HttpClient::shared().send(request, token.stopToken());
            if (const auto *failure = std::get_if<HttpFailure>(&result))
                throw std::runtime_error(failure->message.toStdString());
            const auto &response = std::get<HttpResponse>(result);
            if (response.statusCode != 200)
                throw std::runtime_error("The update feed answered with HTTP status " +
                                         std::to_string(response.statusCode) + ".");
            return FeedAnswer{newestAppcastItem(response.body, channel)};
        },
        [this](const EngineOutcome<FeedAnswer> &outcome) {
            if (outcome.value) {
                const std::optional<AppcastItem> &newest = outcome.value->newest;
                // A feed whose newest version equals the running one, or is older, counts as
                // nothing found.
                if (newest && compareVersions(newest->version, m_status.currentVersion) > 0)
                    found(*newest);
                else
                    foundNothing();
            } else {
                failed(outcome.error.value_or(QString()));
            }
            finished();
        });
}

void UpdateManager::found(const AppcastItem &item)
{
    m_status.availableVersion = item.version;
    // The link comes from the feed and is later handed to the desktop, which opens other schemes
    // too, so only web addresses are kept. The version is announced even without a page.
    m_availablePage = item.link.isValid() && (item.link.scheme() == u"https" || item.link.scheme() == u"http")
                          ? std::optional<QUrl>(item.link)
                          : std::nullopt;
    m_status.lastCheckDate = QDateTime::currentDateTimeUtc();
    m_status.statusMessage = QStringLiteral("Update v") + item.version + QStringLiteral(" available");
    BrindlemoorLog::updates().notice(QStringLiteral("Update available: %1"), {LogValue::publicValue(item.version)});
}

void UpdateManager::foundNothing()
{
    m_status.availableVersion.reset();
    m_availablePage.reset();
    m_status.lastCheckDate = QDateTime::currentDateTimeUtc();
    m_status.statusMessage = QStringLiteral("Up to date (v") + m_status.currentVersion + QLatin1Char(')');
    BrindlemoorLog::updates().info(QStringLiteral("No update available"));
}

void UpdateManager::failed(const QString &message)
{
    // The date records the last attempt, so a failed check moves it as well.
    m_status.lastCheckDate = QDateTime::currentDateTimeUtc();
    if (!message.isEmpty() && !m_status.availableVersion) {
        m_status.statusMessage = message;
        BrindlemoorLog::updates().error(QStringLiteral("Update check failed: %1"), {LogValue::privateValue(message)});
    }
}

void UpdateManager::finished()
{
    m_checking = false;
    m_interactive = false;
    const QString status = m_status.statusMessage.value_or(QString());
    // m_checking is already cleared and the list emptied before the calls, so a callback may ask
    // for another check; its own callback then waits for that one. The status was copied
    // beforehand, so all callbacks in this round get the same text.
    for (const Answered &answered : std::exchange(m_waiting, {}))
        answered(status);
    emit updateStateChanged();
    emit statusNotifier().changed();
}

void UpdateManager::openAvailableUpdatePage() const
{
    if (m_availablePage)
        QDesktopServices::openUrl(*m_availablePage);
}

} // namespace brindlemoor
