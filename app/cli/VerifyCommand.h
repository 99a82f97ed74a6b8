// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "CommandLine.h"
#include "Signals.h"
#include "config/Settings.h"
#include "run/RunSink.h"

namespace korvelin::cli {

// korvelin-cli verify: one line per problem on `out`, the summary on `err`; with --repair it
// runs a repair (the pages' lines and its summary through `sink`) and checks once more.
// The exit status: kCompleted when the backup is whole (at the end), kFailed otherwise, kUsage
// when two folders differ only in case (see BackupFolder::find()), and 128 + the signal when a
// SIGINT or SIGTERM stopped the repair.
int runVerify(const Request& request, const Settings& settings, RunSink& sink,
              StopSignals& stopSignals, std::FILE* out, std::FILE* err);

}  // namespace korvelin::cli
