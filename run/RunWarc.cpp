// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunWarc.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "util/Folder.h"
#include "words/RunLines.h"

namespace korvelin {

// Opens the run's archive, puts it in place at the end and packages it on request. The constructor
// sets writer_, close() turns it into the paths in placed_, and package() reads those. Without a
// target, or after a failure, the later steps find nothing to work on and return.
RunWarc::RunWarc(const std::optional<WarcTarget>& target, const Settings& settings,
                 const QString& userName, QString runName, RunFolders& folders, RunSink& sink,
                 RunVerdict& outcome)
    : wacz_(settings.wacz), runName_(std::move(runName)), sink_(sink) {
    if (!target || !(settings.warc || settings.wacz)) return;
    const QString folder = QFileInfo(target->path).path();
    // Noted before makeFolder(), after which a new folder looks like one that was already there.
    if (!QFileInfo(folder).isDir()) folders.madeFolder(folder);
    if (Outcome made = makeFolder(folder); !made) {
        failed(made.error(), outcome);
        return;
    }
    removeLeftovers(folder, target->owner);
    owner_ = target->owner;
    QByteArray hosts = settings.blogHost.toUtf8();
    if (settings.photoHost != settings.blogHost) hosts += ' ' + settings.photoHost.toUtf8();
    auto opened = warc::WarcWriter::open(
        target->path,
        {{"hosts", hosts}, {"user", userName.toUtf8()}, {"run", target->owner.toUtf8()}},
        target->owner);
    if (!opened) {
        failed(opened.error(), outcome);
        return;
    }
    writer_ = std::move(opened).value();
}

void RunWarc::close(bool keep, RunVerdict& outcome) {
    // Taken into a local, so the writer is destroyed on every return and a second close() finds
    // none.
    const std::unique_ptr<warc::WarcWriter> writer = std::move(writer_);
    if (!writer || !keep) return;  // the writer removes its temporary file
    auto files = writer->finish();
    if (!files) return failed(files.error(), outcome);
    sink_.log(words::warcWritten(QDir::toNativeSeparators(files->warc),
                                 QDir::toNativeSeparators(files->index)));
    placed_ = std::move(files).value();
}

void RunWarc::package(const warc::WaczPages& pages, RunVerdict& outcome) {
    // The flag is tested last, so a call before close() has placed the files does not use it up.
    // The driver's call with no pages then does nothing if the run kind has packaged already; a
    // failed attempt counts too.
    if (!wacz_ || !placed_ || std::exchange(packaged_, true)) return;
    auto written = warc::writeWacz(placed_->warc, placed_->index, pages, owner_);
    if (!written) return failed(written.error(), outcome);
    sink_.log(words::waczPackaged(QDir::toNativeSeparators(*written)));
}

void RunWarc::failed(const Failure& why, RunVerdict& outcome) {
    outcome.update(why);
    sink_.log(words::cannotWriteWarc(why.reason(), runName_));
}

}  // namespace korvelin
