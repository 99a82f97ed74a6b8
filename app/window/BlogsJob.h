// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

#include "BlogList.h"
#include "BlogsRun.h"
#include "WindowSink.h"
#include "config/Settings.h"
#include "util/Expected.h"

namespace korvelin {

// One thing typed in the user-name field: a blog (a user name or its address), or a file that
// lists blogs, one a line as korvelin-cli --input reads them.
struct FieldEntry {
    BlogInput blog;
    QString listFile;  // not empty: the entry is this file
};

// The entries of the field (see splitInputs()). An absolute path, "~/…" or a file:// address
// is a list file; anything else must name a blog. A failure's reason is the line for the log,
// and nothing must run then. No input: no entry.
Expected<QList<FieldEntry>> fieldEntries(QStringView field);

// What one press of Backup or Album runs, on a runner thread: the blogs of the field's entries
// (list files read there, so that a long list never holds the window up), each once, as one run
// of many blogs into `dir` (made when missing), with the table of their verdicts at the end when
// there are several.
class BlogsJob {
public:
    BlogsJob(BlogsRun::Kind kind, QString dir, Settings settings, QList<FieldEntry> entries,
             WindowSink& sink);

    // Blocks until the run has ended; tells the sink finished() last, whatever happened.
    void execute();
    // From any thread, before or during execute(): the blogs under way keep what they saved.
    void stop();

private:
    // The blogs to run; a failure is logged.
    std::optional<QList<BlogInput>> settle();
    void run(const QList<BlogInput>& blogs);

    const BlogsRun::Kind kind_;
    const QString dir_;
    const Settings settings_;
    const QList<FieldEntry> entries_;
    WindowSink& sink_;
    std::mutex mutex_;
    bool stopped_ = false;
    BlogsRun* run_ = nullptr;  // while it runs
};

}  // namespace korvelin
