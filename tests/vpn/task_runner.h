#pragma once
// Runs a task to its end on the test's event loop, bounded, and keeps its result or error.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace orvo::vpn::test {

// Turns the event loop until queued channel traffic has been delivered both ways.
inline void settle()
{
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

template<typename T>
struct Outcome
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    template<typename E> std::optional<E> errorAs() const
    {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

struct Nothing {};

template<typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline QCoro::Task<> collect(QCoro::Task<> task, std::shared_ptr<Outcome<Nothing>> outcome)
{
    try {
        co_await task;
        outcome->value = Nothing{};
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts the task now; the outcome fills in as the loop turns.
template<typename T>
auto start(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, Nothing, T>;
    auto outcome = std::make_shared<Outcome<Value>>();
    collect(std::move(task), outcome);
    return outcome;
}

// Waits at most `ms` of real time for the outcome.
template<typename O>
bool finish(const std::shared_ptr<O> &outcome, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!outcome->done && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!outcome->done) QTest::qWait(1);
    }
    return outcome->done;
}

} // namespace orvo::vpn::test
