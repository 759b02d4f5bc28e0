#pragma once
// Carries a stream of values from a blocking producer on the I/O pool to a receiver on the GUI
// thread, at most one batch per turn of the event loop, so a burst of values costs one delivery.

#include "Concurrency/CancellationToken.h"
#include "Concurrency/ThreadPool.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace brindlemoor {

template <class T>
class StreamPump final {
public:
    // Blocks for the next value; nothing at the end of the stream (or once the token is cancelled).
    using Next = std::function<std::optional<T>(const CancellationToken &)>;
    using Deliver = std::function<void(QList<T>)>;

    StreamPump() = delete;

    // The producer runs until `next` gives nothing or the token is cancelled; batches that arrive
    // after the receiver is gone, or after the cancellation, are dropped.
    static void start(QObject *receiver, const CancellationToken &token, Next next, Deliver deliver)
    {
        auto shared = std::make_shared<Shared>();
        shared->receiver = receiver;
        shared->token = token;
        shared->deliver = std::move(deliver);
        ThreadPool::io().submit([shared, next = std::move(next)] {
            while (std::optional<T> value = next(shared->token)) {
                bool post = false;
                {
                    const std::lock_guard lock(shared->mutex);
                    shared->pending.append(std::move(*value));
                    post = !shared->deliveryPosted;
                    shared->deliveryPosted = true;
                }
                if (post)
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [shared] { shared->flush(); },
                                              Qt::QueuedConnection);
            }
        });
    }

private:
    struct Shared {
        std::mutex mutex;
        QList<T> pending;
        bool deliveryPosted = false;
        // Read on the GUI thread only.
        QPointer<QObject> receiver;
        CancellationToken token;
        Deliver deliver;

        void flush()
        {
            QList<T> batch;
            {
                const std::lock_guard lock(mutex);
                batch.swap(pending);
                deliveryPosted = false;
            }
            if (receiver && !token.isCancelled() && !batch.isEmpty())
                deliver(std::move(batch));
        }
    };
};

} // namespace brindlemoor
