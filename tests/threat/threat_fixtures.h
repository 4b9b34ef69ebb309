#pragma once

// Shared by the threat suites: awaiting tasks from a test, filters built the publisher's way, a
// backend client pointed at the dev backend, and small file helpers.

#include "app/backend/client/backend_client.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class DevBackend;

namespace threat_test {

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *out, std::exception_ptr *error)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

// Runs the task to its end on a nested loop (tests only) and rethrows what it threw.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(capture(std::move(task), &out, &error));
    if (error) std::rethrow_exception(error);
    return std::move(*out);
}

inline void awaitVoid(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(captureVoid(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

// A filter file holding `digestsHex`, with the probe rule of the product.
QByteArray makeFilter(std::uint8_t k, std::uint32_t m, std::uint32_t builtAt, const QStringList &digestsHex);
QByteArray header(const QByteArray &magic, std::uint8_t version, std::uint8_t k, std::uint32_t m,
                  std::uint32_t builtAt);

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
QString sha256Hex(const QByteArray &bytes);

// The EICAR test file: its content and digest.
QByteArray eicar();
inline const QString kEicarSha256 = QStringLiteral("275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f");

// A backend client of the dev backend, with its own settings and secrets in `dir`.
std::unique_ptr<orvo::backend::BackendClient> makeClient(const DevBackend &backend, const QString &dir,
                                                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The packaged seeds of the source tree.
QString sourceAssetsDir();
// Runs tools/malware_db_publish.py; answers its exit code (-1 when it could not run).
int publish(const QStringList &arguments);

// Points the per-user data folder at a fresh temporary folder.
void isolateAppData(const QTemporaryDir &dir);

} // namespace threat_test
