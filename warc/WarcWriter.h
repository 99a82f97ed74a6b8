// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "http/ExchangeListener.h"
#include "util/Expected.h"
#include "util/FileDescriptor.h"
#include "util/LineSorter.h"
#include "warc/RecordBuilders.h"

namespace korvelin::warc {

// Writes a run's HTTP transfers as a web archive file (WARC 1.1, .warc.gz: each record its own
// gzip member) that archivists' tools read and replay, with a CDXJ index beside it.
//
// For each request that went out: a `request` record (its head as sent) and a `response`
// record (the head as received and the body), linked both ways by WARC-Concurrent-To. A body
// libcurl decoded (Content-Encoding, chunked) is kept decoded, its head restated to match (see
// restateForStoredBody). When no whole answer came (reset, time-out, cut short, refused as too
// large, cancelled), a `metadata` record (application/warc-fields, "fetch-failure: reason")
// stands in for the response; a connection that failed before any request is one such record
// on its own. A long body that was not taken (an error page) is kept in part, marked
// WARC-Truncated. Records of one transfer lie together. No header value holds a control
// character (see uriField and oneLine). Each kind of record is built by its own function
// (see RecordBuilders.h).
//
// Thread-safe; memory stays bounded however long the run (the index is sorted in runs on the
// disk). The file is written under a temporary name in the target's folder and renamed by
// finish(); a transfer whose records cannot all be written whole is taken back, so the file
// always ends after a whole transfer.
class WarcWriter final : public ExchangeListener {
public:
    using Fields = warc::Fields;

    // Starts `path` (ending in ".warc.gz", in a folder that exists) and writes the warcinfo
    // record: the software and the format, then `fields` (e.g. "hosts", "user"). If `path`, its
    // index or its package (see waczPathOf()) is taken by anything (a dangling link too), "-1",
    // "-2"… go before ".warc.gz", up to a bound. `owner` names the temporary files in that
    // folder (see createTemp()), for a folder that writers of several kinds share.
    static Expected<std::unique_ptr<WarcWriter>> open(const QString& path, const Fields& fields,
                                                      const QString& owner = {});
    // Without finish() the temporary file is removed.
    ~WarcWriter() override;
    WarcWriter(const WarcWriter&) = delete;
    WarcWriter& operator=(const WarcWriter&) = delete;

    void onExchange(const CapturedExchange& hops) override;

    // Fails with the first record that could not be written, if any. After a write failed the
    // file holds the transfers before its own, and later ones are dropped; a transfer whose body
    // cannot be read back from its file is left out whole, and later ones still go in.
    Outcome status() const;

    struct Files {
        QString warc;   // the file in place
        QString index;  // the CDXJ index beside it: "….cdxj"
    };
    // Ends the file: syncs it to the disk, renames it into place, writes the index (sorted; one
    // line per response), syncs the folder. Records handed over later are dropped. After a
    // record failed (see status()) the file is still put in place, and the result is that
    // failure: the archive is incomplete. Call once.
    Expected<Files> finish();

    QString path() const;  // where finish() puts the file

private:
    WarcWriter(QString path, QString tempPath, FileDescriptor file, const QString& owner);
    Outcome writeIndex(const QString& index, const QByteArray& oldName, const QByteArray& newName);
    // The records of one request and its answer, in order. Reads no mutable state. A failure:
    // the hop cannot be written as it happened (its body cannot be read back).
    Expected<std::vector<Record>> recordsOf(const CapturedHop& hop) const;
    // Under mutex_. False: not written (failure_ says why when a write failed).
    bool writeRecord(Record& record);
    // Where a record was written, for its index line.
    void place(Record& record, qint64 offset, qint64 length) const;
    void takeBack(qint64 size);  // the file ends at `size` again
    Outcome append(QByteArrayView bytes);

    QString path_;
    QString wanted_;  // the path asked for, where the search for a free name starts
    const QString tempPath_;
    const QString owner_;
    const QString fileName_;  // as the index lines name the file until finish() renames it
    FileDescriptor file_;
    bool renamed_ = false;
    QByteArray warcinfoId_;
    mutable std::mutex mutex_;
    qint64 size_ = 0;
    std::optional<Failure> failure_;
    std::optional<Failure> lost_;  // the first transfer left out; later ones still go in
    bool finished_ = false;
    LineSorter index_;  // a CDXJ line per response
};

}  // namespace korvelin::warc
