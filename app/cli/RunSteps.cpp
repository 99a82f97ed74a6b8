// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunSteps.h"

namespace korvelin::cli {

// Prepares a run, and brackets its work so that a stop function is registered only while the work
// lasts.
bool prepareRun(Run& run, RunSink& sink) {
    const Outcome prepared = run.prepare();
    if (!prepared) sink.log(prepared.error().reason());
    return prepared.ok();
}

std::optional<int> workUntilStopped(StopSignals& stopSignals, std::function<void()> stop,
                                    const std::function<void()>& work) {
    stopSignals.onStop(std::move(stop));
    work();
    stopSignals.onStop({});  // before what it calls goes away
    // Asked after the work, so a signal that came during it counts even if the work ran to its
    // end.
    if (stopSignals.received() != 0) return 128 + stopSignals.received();
    return std::nullopt;
}

}  // namespace korvelin::cli
