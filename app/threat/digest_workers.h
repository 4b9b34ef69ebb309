#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvo::threat {

// Hashes a list of files on a fixed number of threads that share nothing but the next index: each
// thread takes the next file itself, so none waits for the main loop between two files. Results reach
// the main loop one call per file, in the order they finish.
class DigestWorkers
{
public:
    // Runs on a worker thread; none when the file could not be hashed. Must not throw.
    using Hash = std::function<std::optional<QString>(const QString &path)>;
    // Runs on the main loop after each file; answering true starts no further file (those being
    // hashed still finish and are reported).
    using OnDigest = std::function<bool(int index)>;

    // One digest per path, in order. After a stop the list holds only the files that were started,
    // which are always the first ones.
    static QCoro::Task<QList<std::optional<QString>>> run(QStringList paths, int workers, Hash hash, OnDigest onDigest);
};

} // namespace orvo::threat
