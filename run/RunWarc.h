// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "config/Settings.h"
#include "run/RunFolders.h"
#include "run/RunSink.h"
#include "run/RunVerdict.h"
#include "warc/WaczPackage.h"
#include "warc/WarcWriter.h"

namespace korvelin {

// Where a run with Warc on keeps its transfers (see warc::WarcWriter): the file, in a folder that
// runs of other kinds may write into as well, and the word that names this run's temporary files
// there.
struct WarcTarget {
    QString path;
    QString owner;
};

// A run's web archive, from before its first request to its package. Open from construction
// (with Warc or Wacz on and a target); an archive never put in place by close() is removed when
// this goes. Failures are logged and make the run incomplete; the run goes on without an archive.
class RunWarc {
public:
    // Makes the archive's folder, under the run's lock (see RunFolders), which makes it safe
    // to clear what a killed run of this kind left there.
    RunWarc(const std::optional<WarcTarget>& target, const Settings& settings,
            const QString& userName, QString runName, RunFolders& folders, RunSink& sink,
            RunVerdict& outcome);

    // Where the run's exchanges go; null without an archive.
    warc::WarcWriter* listener() const { return writer_.get(); }
    // Puts the archive in place with its index, synced, when `keep`; else it goes. Every
    // transfer has ended by now.
    void close(bool keep, RunVerdict& outcome);
    // With Wacz on, packages the archive close() put in place listing `pages`: before anything
    // vouches for the run. Once; nothing without an archive in place.
    void package(const warc::WaczPages& pages, RunVerdict& outcome);

private:
    void failed(const Failure& why, RunVerdict& outcome);

    const bool wacz_;
    const QString runName_;
    RunSink& sink_;
    QString owner_;
    std::unique_ptr<warc::WarcWriter> writer_;
    std::optional<warc::WarcWriter::Files> placed_;  // only a whole archive is packaged
    bool packaged_ = false;
};

}  // namespace korvelin
