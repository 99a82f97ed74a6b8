#pragma once

#include <cstdio>

#include "CommandLine.h"
#include "config/Settings.h"
#include "run/RunSink.h"

namespace korvelin::cli {

// korvelin-cli verify: one line per problem on `out`, the summary on `err`; with --repair it
// fetches again what is missing (the pages' lines through `sink`) and checks once more.
// The exit status: kCompleted when the backup is whole (at the end), kFailed otherwise.
int runVerify(const Request& request, const Settings& settings, RunSink& sink, std::FILE* out,
              std::FILE* err);

}  // namespace korvelin::cli
