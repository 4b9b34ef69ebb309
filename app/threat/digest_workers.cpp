#include "app/threat/digest_workers.h"

#include <QCoro/QCoroFuture>
#include <QObject>
#include <QPromise>

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvo::threat {
namespace {

// Past every index: a worker that draws it finishes.
constexpr int kStopped = INT_MAX / 2;

struct Run
{
    QStringList paths;
    DigestWorkers::Hash hash;
    DigestWorkers::OnDigest onDigest;
    // Each slot is written by one worker before it posts the file's call, and read on the main loop
    // after; an empty text is a file that could not be hashed.
    std::vector<QString> digests;
    std::atomic<int> next{0};
    // Finished files wait here for the main loop, which takes them in batches: one wake-up per file
    // would cost more than hashing a small one.
    std::mutex finishedMutex;
    std::vector<int> finished;
    std::atomic<bool> drainPosted{false};

    // Main loop only.
    QObject context;
    std::vector<std::thread> threads;
    int ended = 0;
    int started = -1; // files handed out when the stop came; -1 while none came
    QPromise<void> done;
};

// Main loop: reports every file finished so far, in the order they finished.
void drain(Run &run)
{
    // Cleared before the batch is taken: a file finished after the take posts a drain of its own.
    run.drainPosted.store(false);
    std::vector<int> batch;
    {
        std::lock_guard lock(run.finishedMutex);
        batch.swap(run.finished);
    }
    for (const int i : batch) {
        if (run.onDigest(i) && run.started < 0)
            run.started = std::min(run.next.exchange(kStopped), int(run.paths.size()));
    }
}

void work(const std::shared_ptr<Run> &run)
{
    const int total = int(run->paths.size());
    for (;;) {
        const int i = run->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= total) break;
        // Read through a const view: the non-const operator[] of a list still shared with the caller
        // detaches it, a reallocation under the other workers' reads.
        const QString &path = std::as_const(run->paths).at(i);
        if (std::optional<QString> digest = run->hash(path)) run->digests[size_t(i)] = std::move(*digest);
        {
            std::lock_guard lock(run->finishedMutex);
            run->finished.push_back(i);
        }
        if (!run->drainPosted.exchange(true))
            QMetaObject::invokeMethod(&run->context, [run] { drain(*run); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(&run->context, [run] {
        if (++run->ended < int(run->threads.size())) return;
        // Every thread has posted its last call; joined here, none outlives the run or touches it again.
        for (std::thread &thread : run->threads) thread.join();
        drain(*run); // what a drain still on its way would have reported
        run->done.finish();
    }, Qt::QueuedConnection);
}

} // namespace

QCoro::Task<QList<std::optional<QString>>> DigestWorkers::run(QStringList paths, int workers, Hash hash,
                                                              OnDigest onDigest)
{
    auto run = std::make_shared<Run>();
    run->digests.resize(size_t(paths.size()));
    run->paths = std::move(paths);
    run->hash = std::move(hash);
    run->onDigest = std::move(onDigest);
    QFuture<void> finished = run->done.future();
    run->done.start();
    if (run->paths.isEmpty()) {
        run->done.finish();
    } else {
        run->threads.reserve(size_t(workers));
        for (int w = 0; w < workers; ++w) run->threads.emplace_back(work, run);
    }
    co_await finished;
    const size_t kept = run->started < 0 ? run->digests.size() : size_t(run->started);
    QList<std::optional<QString>> digests;
    digests.reserve(qsizetype(kept));
    for (size_t i = 0; i < kept; ++i) {
        if (run->digests[i].isEmpty()) digests.append(std::nullopt);
        else digests.append(std::optional<QString>(std::move(run->digests[i])));
    }
    co_return digests;
}

} // namespace orvo::threat
