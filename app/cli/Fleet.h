// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "CommandLine.h"
#include "ConsoleSink.h"
#include "Signals.h"
#include "config/Settings.h"

namespace korvelin::cli {

// Runs the request's backup or album for each of its blogs (see korvelin::Fleet) and gives the
// exit status: 0 when every blog completed, 1 when any did not, 2 when a blog's folder is
// refused before any request (a user name that is one of the program's files, or two folders
// of one user whose names differ only in case), 128 + the signal when a SIGINT or SIGTERM
// stopped it. With more than one blog, the status line counts them and a table of the blogs
// goes to `err` at the end.
int runFleet(Request request, const Settings& settings, ConsoleSink& console,
             StopSignals& stopSignals, std::FILE* err);

}  // namespace korvelin::cli
