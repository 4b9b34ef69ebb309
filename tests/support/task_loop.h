#pragma once
// A platform thread's loop for tests: tasks posted from any thread, run only by the thread that
// turns it.

#include "engine/core/loop_messenger.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace test_support {

class TaskLoop
{
public:
    orvo::engine::LoopMessenger::Post post()
    {
        return [this](std::function<void()> task) {
            {
                std::lock_guard lock(mutex);
                tasks.push_back(std::move(task));
            }
            wake.notify_all();
        };
    }

    // Runs tasks until `done` holds; false when it does not within the (real) time limit.
    bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                if (!wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return !tasks.empty(); })) continue;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
        return true;
    }

    void runPending()
    {
        runUntil([this] {
            std::lock_guard lock(mutex);
            return tasks.empty();
        });
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
};

} // namespace test_support
