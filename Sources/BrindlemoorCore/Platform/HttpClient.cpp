/*
 * Lets a blocked caller wait for an exchange that runs on a separate network thread. send wraps
 * the request in a shared Transfer, queues start to that thread and sleeps on a condition
 * variable. There start issues a Qt request, and finished either begins the next redirect hop
 * through start or hands a result to complete, which wakes the caller. Cancelling, timing out and
 * destroying the client abort the reply, so these also pass through finished. Apart from the
 * result, which a mutex guards, a queued Transfer is changed on the network thread only.
 */
#include "Platform/HttpClient.h"

#include "Platform/WebOrigin.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace brindlemoor {

std::optional<QByteArray> findHttpHeader(const QList<HttpHeader> &headers, QByteArrayView name)
{
    for (const HttpHeader &header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            return header.value;
    }
    return std::nullopt;
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removing first also clears duplicates and spellings in another case; the new field goes to
    // the end of the list.
    removeHeader(name);
    headers.append({name, value});
}

void HttpRequest::removeHeader(QByteArrayView name)
{
    headers.removeIf([&](const HttpHeader &header) { return header.name.compare(name, Qt::CaseInsensitive) == 0; });
}

namespace {

// Cookies would let one account's session leak into another's request.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    [[nodiscard]] QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Checked for the first address and again for each redirect target, so a redirect to another
// scheme is not followed.
bool isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request a redirect proposes: the same request at the new address, turned into a GET without
// a body where browsers and URL sessions do so.
HttpRequest proposedRedirect(const HttpRequest &current, int status, const QUrl &target)
{
    HttpRequest next = current;
    next.url = target;
    // A POST answered with 302 becomes a GET, while 307 keeps its method and body. A PUT changes
    // on 303 but not on 301, and HEAD stays HEAD throughout.
    const bool becomesGet = (status == 303 && current.method != "HEAD")
        || ((status == 301 || status == 302) && current.method == "POST");
    if (becomesGet) {
        next.method = "GET";
        next.body.clear();
        // These two fields describe the body that was just dropped.
        next.removeHeader("Content-Type");
        next.removeHeader("Content-Length");
    }
    return next;
}

// Shared ownership keeps this alive for a queued cancel that runs after the caller already has its
// result.
struct Transfer {
    HttpRequest original;
    HttpRequest current;
    int redirects = 0;
    // A fixed point in time, not a duration, so redirects spend one common allowance.
    std::chrono::steady_clock::time_point deadline;

    // Guards result alone.
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<HttpResult> result;

    // Touched on the network thread only.
    QPointer<QNetworkReply> reply;
    bool cancelRequested = false;
    bool timedOut = false;
};

} // namespace

struct HttpClient::Impl {
    HttpRedirectRule redirectRule;
    QThread thread;
    QObject *context = nullptr; // lives on the network thread
    QNetworkAccessManager *manager = nullptr; // lives on the network thread
    std::set<std::shared_ptr<Transfer>> active; // network thread only

    void complete(const std::shared_ptr<Transfer> &transfer, HttpResult result)
    {
        // The argument must not be a reference to the element in active, since erasing would
        // destroy it while it is still needed below. Callers pass a captured pointer or one from a
        // copy of the set.
        active.erase(transfer);
        std::lock_guard lock(transfer->mutex);
        transfer->result = std::move(result);
        transfer->finished.notify_all();
    }

    void start(const std::shared_ptr<Transfer> &transfer)
    {
        if (transfer->cancelRequested) {
            complete(transfer, HttpFailure{HttpFailure::Kind::cancelled, QStringLiteral("The request was cancelled.")});
            return;
        }
        // With a timeout of 60000 ms and 45000 ms spent on earlier hops, this hop gets 15000. The
        // cast drops fractions, so less than one millisecond left counts as timed out.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            transfer->deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            complete(transfer, HttpFailure{HttpFailure::Kind::timedOut, QStringLiteral("The request timed out.")});
            return;
        }
        // The destructor finds running transfers through this set.
        active.insert(transfer);

        const HttpRequest &request = transfer->current;
        QNetworkRequest networkRequest(request.url);
        for (const HttpHeader &header : request.headers)
            networkRequest.setRawHeader(header.name, header.value);
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

        // A GET that carries a body goes through sendCustomRequest, because this get call sends
        // none.
        QNetworkReply *reply = request.method == "GET" && request.body.isEmpty()
            ? manager->get(networkRequest)
            : manager->sendCustomRequest(networkRequest, request.method, request.body);
        transfer->reply = reply;
        QObject::connect(
            reply, &QNetworkReply::finished, context, [this, transfer, reply] { finished(transfer, reply); });
        // The timer belongs to the reply and goes away with it, so it does not outlive its hop.
        // The flag is set before abort because abort emits finished, which reads it.
        QTimer::singleShot(remaining, reply, [transfer, reply] {
            transfer->timedOut = true;
            reply->abort();
        });
    }

    void cancel(const std::shared_ptr<Transfer> &transfer)
    {
        // Must precede the abort, whose finished signal leads to the code that reads this flag.
        // Once a transfer has completed, its reply is null and a late cancel changes nothing.
        transfer->cancelRequested = true;
        if (transfer->reply)
            transfer->reply->abort();
    }

    void finished(const std::shared_ptr<Transfer> &transfer, QNetworkReply *reply)
    {
        // Deletion is deferred because this runs inside a signal of the reply itself.
        reply->deleteLater();
        transfer->reply = nullptr;
        // Tested before the status, because an aborted reply may already have received one and
        // would otherwise pass as an answer.
        if (transfer->cancelRequested) {
            complete(transfer, HttpFailure{HttpFailure::Kind::cancelled, QStringLiteral("The request was cancelled.")});
            return;
        }
        if (transfer->timedOut) {
            complete(transfer, HttpFailure{HttpFailure::Kind::timedOut, QStringLiteral("The request timed out.")});
            return;
        }
        // Qt also reports statuses such as 404 as errors, so the presence of a status decides, not
        // the reply's error code.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            complete(transfer, HttpFailure{HttpFailure::Kind::connectionFailed, reply->errorString()});
            return;
        }

        HttpResponse response;
        response.statusCode = status.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append({name, value});
        response.body = reply->readAll();
        response.url = reply->url();

        const std::optional<QByteArray> location = response.header("Location");
        // An empty rule means that redirects are not followed at all.
        if (isRedirectStatus(response.statusCode) && location && redirectRule) {
            // Location may be relative: "c" seen from the path "/a/b" leads to "/a/c".
            const QUrl target = reply->url().resolved(QUrl(QString::fromUtf8(*location)));
            if (isWebURL(target)) {
                const HttpRequest proposed = proposedRedirect(transfer->current, response.statusCode, target);
                // The rule sees the request as first sent, not the previous hop, so a chain of
                // redirects is judged against its starting point.
                if (std::optional<HttpRequest> next = redirectRule(transfer->original, proposed)) {
                    // Counted only once the rule has agreed: 16 redirects are followed and the
                    // 17th fails.
                    if (++transfer->redirects > maxRedirects) {
                        complete(transfer, HttpFailure{HttpFailure::Kind::tooManyRedirects,
                                                       QStringLiteral("The server redirected too many times.")});
                        return;
                    }
                    transfer->current = std::move(*next);
                    active.erase(transfer);
                    start(transfer);
                    return;
                }
            }
        }
        // Ordinary answers end here, and so do redirects that were refused, with their 3xx status
        // intact.
        complete(transfer, std::move(response));
    }
};

HttpClient::HttpClient(HttpRedirectRule redirectRule) : m_impl(std::make_unique<Impl>())
{
    m_impl->redirectRule = std::move(redirectRule);
    m_impl->thread.setObjectName(QStringLiteral("de.brindlemoor.http"));
    m_impl->context = new QObject;
    // The object has no parent, which Qt requires for moving it to another thread.
    m_impl->context->moveToThread(&m_impl->thread);
    m_impl->thread.start();
    Impl *impl = m_impl.get();
    // The manager must be created on the thread that uses it. Blocking here guarantees that it
    // exists before the first send can queue a start.
    QMetaObject::invokeMethod(
        impl->context,
        [impl] {
            impl->manager = new QNetworkAccessManager(impl->context);
            impl->manager->setCookieJar(new RefusingCookieJar(impl->manager));
            impl->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            impl->manager->setStrictTransportSecurityEnabled(false);
        },
        Qt::BlockingQueuedConnection);
}

const HttpClient &HttpClient::shared()
{
    // Never destroyed: its thread must not be torn down while static destructors run.
    static const HttpClient *client = new HttpClient([](const HttpRequest &original, const HttpRequest &proposed) {
        return allowedCredentialRedirect(original, proposed);
    });
    return *client;
}

HttpClient::~HttpClient()
{
    Impl *impl = m_impl.get();
    QMetaObject::invokeMethod(
        impl->context,
        [impl] {
            // Iterates over a copy because cancel can abort a reply, which completes the transfer
            // and erases it from active during the loop.
            for (const std::shared_ptr<Transfer> &transfer : std::set(impl->active))
                impl->cancel(transfer);
            delete impl->manager;
            impl->manager = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // The context is deleted only after the thread has ended, since destroying it from here while
    // its thread still handled events would be a race.
    impl->thread.quit();
    impl->thread.wait();
    delete impl->context;
}

HttpResult HttpClient::send(const HttpRequest &request, std::stop_token stop) const
{
    if (!isWebURL(request.url))
        return HttpFailure{HttpFailure::Kind::invalidRequest,
                           QStringLiteral("Not a web address: %1").arg(request.url.toDisplayString())};
    auto transfer = std::make_shared<Transfer>();
    transfer->original = request;
    transfer->current = request;
    transfer->deadline = std::chrono::steady_clock::now() + request.timeout;

    Impl *impl = m_impl.get();
    // Queued before the stop callback is registered, so cancel cannot overtake start, even when
    // stop was already requested and the callback runs at once.
    QMetaObject::invokeMethod(impl->context, [impl, transfer] { impl->start(transfer); }, Qt::QueuedConnection);
    const std::stop_callback onStop(stop, [impl, transfer] {
        QMetaObject::invokeMethod(impl->context, [impl, transfer] { impl->cancel(transfer); }, Qt::QueuedConnection);
    });
    std::unique_lock lock(transfer->mutex);
    // The predicate covers a result that arrived before the wait began, as well as spurious
    // wakeups.
    transfer->finished.wait(lock, [&] { return transfer->result.has_value(); });
    return std::move(*transfer->result);
}

} // namespace brindlemoor
