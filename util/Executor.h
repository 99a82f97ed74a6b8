// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace korvelin {

// A job handed to an Executor: its result once it has ended. Like a future of std::async it
// waits for the job when it goes, so that a job never outlives what it refers to.
template <class T>
class Pending {
public:
    Pending() = default;
    explicit Pending(std::future<T> result) : result_(std::move(result)) {}
    Pending(Pending&&) noexcept = default;
    Pending& operator=(Pending&& other) noexcept {
        wait();
        result_ = std::move(other.result_);
        return *this;
    }
    ~Pending() { wait(); }

    // Whether a job is there whose result was not taken yet.
    bool valid() const { return result_.valid(); }
    void wait() const {
        if (result_.valid()) result_.wait();
    }
    T get() { return result_.get(); }

private:
    std::future<T> result_;
};

// The one place the program's core starts threads: a job runs on a thread that waits for work,
// or on a new one when none waits, so that jobs never wait for each other to get a thread and the
// threads are as many as the jobs that ever ran at once. A run owns one; a run of many blogs
// shares one among every blog.
class Executor {
public:
    Executor() = default;
    // Runs every job handed over, then lets the threads go.
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    template <class Job>
    auto run(Job job) -> Pending<std::invoke_result_t<Job>> {
        using Result = std::invoke_result_t<Job>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        Pending<Result> pending(task->get_future());
        post([task] { (*task)(); });
        return pending;
    }

    // Threads started so far.
    int threads() const;

private:
    void post(std::function<void()> job);
    void work();

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> waiting_;
    int idle_ = 0;  // threads waiting for a job
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace korvelin
