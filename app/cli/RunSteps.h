// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include "Signals.h"
#include "run/Run.h"
#include "run/RunSink.h"

namespace korvelin::cli {

// What every command does with a run: prepares it, then works with the signals stopping it.

// Prepares `run`; a failure is logged through `sink` and the run must not start.
bool prepareRun(Run& run, RunSink& sink);

// Calls `work` with the first SIGINT or SIGTERM calling `stop` meanwhile. Gives the exit status
// a signal calls for (128 + its number); nothing when none came.
std::optional<int> workUntilStopped(StopSignals& stopSignals, std::function<void()> stop,
                                    const std::function<void()>& work);

}  // namespace korvelin::cli
