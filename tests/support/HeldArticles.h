// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "SampleService.h"

namespace korvelin::test {

// Lets the first `free` article pages (or other answers whose path holds `held`: album pictures
// are "/pic/item/") through and holds every later one until release(), so a test acts while a
// run is surely under way, whatever the machine's speed.
class HeldArticles {
public:
    HeldArticles(sample::SampleService& service, int free, std::string held = "/blog/item/")
        : service_(service), state_(std::make_shared<State>()) {
        state_->free = free;
        service_.setBeforeAnswer([state = state_, held = std::move(held)](const std::string& path) {
            if (path.find(held) == std::string::npos) return;
            std::unique_lock lock(state->mutex);
            if (state->free > 0) {
                --state->free;
                return;
            }
            ++state->held;
            state->released.wait(lock, [&state] { return state->open; });
            --state->held;
        });
    }
    ~HeldArticles() {
        release();
        service_.setBeforeAnswer({});
    }
    // How many answers are held now.
    int holding() const {
        std::lock_guard lock(state_->mutex);
        return state_->held;
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->released.notify_all();
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable released;
        int free = 0;
        int held = 0;
        bool open = false;
    };
    sample::SampleService& service_;
    std::shared_ptr<State> state_;  // the service's threads may still be leaving the hook
};

}  // namespace korvelin::test
