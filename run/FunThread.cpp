#include "run/FunThread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace korvelin {

TFunThread::TFunThread(TFun AFun) : fun(std::move(AFun)) {
    thread_ = std::thread([this] {
        // Linux priorities are per thread: raise this one's nice value by one step.
        const int tid = int(gettid());
        setpriority(PRIO_PROCESS, id_t(tid), getpriority(PRIO_PROCESS, id_t(tid)) + 1);
        fun();
    });
}

TFunThread::~TFunThread() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace korvelin
