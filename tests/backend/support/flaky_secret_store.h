#pragma once
// A credential store that misbehaves as a keyring can: writes and removals that take a while (an
// unlock prompt), reads it refuses (locked, or gone from the bus). Counts what was started so a test
// can act in the middle.

#include "app/backend/client/secret_store.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <chrono>
#include <memory>

namespace backend_test {

class FlakySecretStore final : public orvo::backend::SecretStore {
public:
    FlakySecretStore(std::shared_ptr<orvo::backend::SecretStore> inner, std::chrono::milliseconds delay)
        : _inner(std::move(inner)), _delay(delay)
    {
    }

    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        if (refuseReads)
            throw orvo::backend::SecretStoreException("the credential store refused the read");
        co_return co_await _inner->read(std::move(key));
    }
    QCoro::Task<> write(QString key, QByteArray value) override
    {
        ++writesStarted;
        co_await _pause();
        co_await _inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override
    {
        ++removalsStarted;
        co_await _pause();
        co_await _inner->remove(std::move(key));
    }
    QString name() const override { return QStringLiteral("flaky"); }

    bool refuseReads = false;
    int writesStarted = 0;
    int removalsStarted = 0;

private:
    QCoro::Task<> _pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(_delay);
        co_await timer;
    }

    std::shared_ptr<orvo::backend::SecretStore> _inner;
    std::chrono::milliseconds _delay;
};

} // namespace backend_test
