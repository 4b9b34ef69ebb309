#pragma once
// Runs a task to its end on the test's event loop, bounded in time, and hands back its value or
// rethrows its error (also when the task fails before its first suspension).

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace backend_test {

namespace detail {

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<> collectVoid(QCoro::Task<> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline void spin(const bool &done, std::chrono::milliseconds bound)
{
    QDeadlineTimer deadline(bound);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!done)
        throw std::runtime_error("the task did not finish in time");
}

} // namespace detail

template <typename T>
T run(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::collect(std::move(task), &result, &error, &done);
    detail::spin(done, bound);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<> task, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    std::exception_ptr error;
    bool done = false;
    detail::collectVoid(std::move(task), &error, &done);
    detail::spin(done, bound);
    if (error)
        std::rethrow_exception(error);
}

} // namespace backend_test
