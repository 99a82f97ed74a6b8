// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <cstdio>

#include "CommandLine.h"
#include "ConsoleSink.h"
#include "Signals.h"
#include "config/Settings.h"

namespace korvelin::cli {

// One blog of a run, with the settings it runs with (its blog host may be its own).
struct FleetBlog {
    QString user;
    Settings settings;
};

// Runs the request's backup or album for each blog, in the order given, and gives the exit
// status. Every blog keeps its own folder, lock, record, resume point and archive, committed
// on its own; one that fails stops none of the others. The blogs on one host share one client
// and one pacer, so --jobs and --max-rate hold for all of them together; the next blog starts
// its walk while the one before finishes its downloads. A stop cancels every blog under way
// (each commits what it saved) and starts no other. With more than one blog, the status line
// counts them and a table of the blogs goes to `err` at the end.
int runFleet(const Request& request, const QList<FleetBlog>& blogs, ConsoleSink& console,
             StopSignals& stopSignals, std::FILE* err);

}  // namespace korvelin::cli
