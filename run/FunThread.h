#pragma once

#include <functional>
#include <thread>

namespace korvelin {

using TFun = std::function<void()>;

// The background runner: calls its function once on a thread of its own, one step below normal
// priority. The owner keeps it until the function has returned; destroying it waits for that.
class TFunThread {
public:
    explicit TFunThread(TFun AFun);
    ~TFunThread();
    TFunThread(const TFunThread&) = delete;
    TFunThread& operator=(const TFunThread&) = delete;

private:
    TFun fun;  // stored before the thread starts
    std::thread thread_;
};

}  // namespace korvelin
