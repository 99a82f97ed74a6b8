// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/WaczPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "util/AtomicFile.h"
#include "util/Durable.h"
#include "util/RegularFile.h"
#include "util/SliceWriter.h"
#include "util/WriteAll.h"
#include "warc/Cdxj.h"

namespace korvelin::warc {

namespace {

// Builds the package as a zip next to the archive. writeWacz() drives a Packer, which hands libzip
// a callback, writeToTarget(), that writes into a temporary file. Each file member is hashed first
// and then queued; libzip reads the queued bytes only inside zip_close(), so descriptors and
// buffers must last until Packer::close(). Calls go start(), then the adds, then close(), and
// datapackage.json comes after the files whose digests it states. An early return leaves the
// cleaning up to the Packer's destructor.
constexpr char kWarcSuffix[] = ".warc.gz";
constexpr char kPagesHeader[] =
    "{\"format\": \"json-pages-1.0\", \"id\": \"pages\", \"title\": \"All Pages\"}\n";

struct Digest {
    QByteArray sha256;  // "sha256:{hex}"
    // Counted from what was read, not asked of the file system; addFile() gives libzip the same
    // number as the member's length.
    qint64 bytes = 0;
};

// Read with pread, so that the descriptor still starts at 0 for the copy into the zip.
Expected<Digest> digestOf(int fd, const QString& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block;
    block.reserve(1 << 20);
    qint64 at = 0;
    for (;;) {
        // Empties the block but keeps its memory, as appendFrom() adds at the end.
        block.resize(0);
        const auto got = appendFrom(fd, block, 1 << 20, at);
        if (!got) return got.error().about(path);
        if (*got == 0) break;
        hash.addData(block);
        // Both the next offset to read and, at the end, the size. With full reads, a file of 2.5
        // MiB is read at 0, 1048576 and 2097152, and the read at 2621440 gives 0 and ends the
        // loop.
        at += *got;
    }
    return Digest{"sha256:" + hash.result().toHex(), at};
}

// The same form as digestOf() gives, for a member that exists only in memory.
QByteArray sha256Of(const QByteArray& bytes) {
    return "sha256:" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The package's own bytes go through a descriptor of ours rather than a path: libzip would
// write beside the target under a name of its own, which no leftover clearing knows, and
// would rename it over whatever is there.
struct ZipTarget {
    // The Packer's to close: its destructor does so unless close() has taken it out.
    int fd = -1;
    zip_error_t error;
    std::optional<Failure> failure;  // the first one: the reason the log gives
};

// libzip calls this for each step of writing the archive, with `state` being the Packer's out_. A
// result of -1 means failure, with the cause left in target.error for ZIP_SOURCE_ERROR to fetch.
zip_int64_t writeToTarget(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    ZipTarget& target = *static_cast<ZipTarget*>(state);
    const auto failed = [&](int zipError, const Failure& why) -> zip_int64_t {
        zip_error_set(&target.error, zipError, 0);
        // Later commands may fail merely because an earlier one did, so the first reason is kept.
        if (!target.failure) target.failure = why;
        return -1;
    };
    switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // Nothing to read: a new archive.
            zip_error_set(&target.error, ZIP_ER_READ, ENOENT);
            // A read error with ENOENT is how libzip recognises an archive that does not exist
            // yet, which ZIP_CREATE then lets it begin.
            return -1;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&target.error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
            if (Outcome emptied = truncateTo(target.fd, 0); !emptied)
                return failed(ZIP_ER_WRITE, emptied.error());
            return 0;
        case ZIP_SOURCE_WRITE:
            if (Outcome written = writeAll(
                    target.fd, QByteArrayView(static_cast<const char*>(data), qsizetype(length)));
                !written)
                return failed(ZIP_ER_WRITE, written.error());
            // The whole length or a failure: libzip takes a smaller count as an error.
            return zip_int64_t(length);
        case ZIP_SOURCE_SEEK_WRITE: {
            const auto* seek =
                ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &target.error);
            // The macro has set target.error itself when the arguments are too short. No Failure
            // is recorded, so close() falls back on libzip's own text.
            if (!seek) return -1;
            if (auto at = seekTo(target.fd, seek->offset, seek->whence); !at)
                return failed(ZIP_ER_SEEK, at.error());
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            // Moving by 0 from the current place gives the position without changing it; libzip
            // needs it for the offsets in the zip's directory.
            const auto at = seekTo(target.fd, 0, SEEK_CUR);
            if (!at) return failed(ZIP_ER_TELL, at.error());
            return *at;
        }
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_COMMIT_WRITE:  // synced and renamed by the caller
        // The descriptor and the temporary name are the Packer's, so undoing, removing and freeing
        // are left to its destructor.
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            // A command not handled above is refused rather than answered with a success that did
            // nothing.
            zip_error_set(&target.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// One package being written; whatever it has not handed on goes when it does.
class Packer {
public:
    Packer(QString target, QString owner)
        : target_(std::move(target)),
          folder_(QFileInfo(target_).absolutePath()),
          owner_(std::move(owner)) {
        zip_error_init(&out_.error);
    }
    ~Packer() {
        // Goes first: discarding may still call writeToTarget(), which needs out_ and its error.
        // It also closes the streams of members already handed over, which are no longer in fds_.
        if (zip_) zip_discard(zip_);
        for (int fd : fds_) ::close(fd);
        if (out_.fd >= 0) ::close(out_.fd);
        if (!tempName_.isEmpty() && !renamed_) ::unlink(tempName_.constData());
        zip_error_fini(&out_.error);
    }
    // libzip holds the address of out_ from start() on, so a Packer must stay where it was made.
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    Outcome start() {
        auto made = createTemp(folder_, owner_, O_RDWR);
        if (!made) return made.error().about(target_);
        // Noted before libzip is involved, so that a failure further down still gets the file
        // removed.
        tempName_ = made->name;
        out_.fd = made->file.release();
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_function_create(writeToTarget, &out_, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
            // The archive takes the source over only when opening succeeds; until then it is ours
            // to free.
            if (!zip_) zip_source_free(source);
        }
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // One check covers both a source that could not be made and an archive that could not be
        // opened. The reason was copied out above because zip_error_fini() may free its text.
        if (!zip_) return Failure(QStringLiteral("%1: %2").arg(target_, reason));
        return Done{};
    }

    // A file of the disk, opened without following a link; its descriptor is the package's.
    Expected<int> openFile(const QString& path) {
        auto file = openRegularFile(path, O_RDONLY);
        if (!file) return file.error();
        fds_.push_back(file->release());
        // Lent to the caller, who must not close it: it stays in fds_ until addFile() passes it
        // on.
        return fds_.back();
    }

    // A nameless file in the folder for a member written here: nothing of it outlives a crash.
    Expected<int> scratchFile() {
        // Read and write, as the member is written first, then read back for its digest and for
        // the zip.
        auto made = createTemp(folder_, owner_, O_RDWR);
        if (!made) return made.error().about(target_);
        ::unlink(made->name.constData());
        const int fd = made->file.release();
        fds_.push_back(fd);
        return fd;
    }

    // Adds the bytes of `fd` from its start as digested; `stored`: not compressed again.
    Outcome addFile(const QString& name, int fd, const Digest& digest, bool stored,
                    const QString& path) {
        // The offset may stand elsewhere, as after writing the page list.
        if (auto at = seekTo(fd, 0, SEEK_SET); !at) return at.error().about(path);
        // Must leave the list before FileDescriptor takes it over. Otherwise the destructor would
        // close the number a second time, perhaps when it already belongs to another file.
        std::erase(fds_, fd);
        auto opened = streamOf(FileDescriptor(fd), "rb");
        if (!opened) return opened.error().about(path);
        FILE* file = *opened;
        zip_error_t error;
        zip_error_init(&error);
        // Limited to the bytes that were hashed: a file that has grown since adds nothing that the
        // digest does not cover. On success the source owns the stream and closes it; on failure
        // it is closed here.
        zip_source_t* source = zip_source_filep_create(file, 0, digest.bytes, &error);
        if (!source) {
            ::fclose(file);
            const QString reason = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            return Failure(QStringLiteral("%1: %2").arg(path, reason));
        }
        zip_error_fini(&error);
        return add(name, source, stored);
    }

    // Adds bytes that live until close().
    Outcome addBytes(const QString& name, const QByteArray& bytes) {
        // The last argument, 0, tells libzip not to free the bytes. It does not copy them either,
        // so the caller's array must stay alive and unchanged.
        zip_source_t* source = zip_source_buffer(zip_, bytes.constData(), bytes.size(), 0);
        if (!source) return zipFailure();
        return add(name, source, false);
    }

    // Writes the zip, syncs it and renames it into place; then syncs the folder.
    Outcome close() {
        // Cleared first because a successful zip_close() frees the archive, and the destructor
        // must not discard it again. A failed one leaves it open, hence the zip_discard() below.
        zip_t* zip = std::exchange(zip_, nullptr);
        if (zip_close(zip) != 0) {
            const QString reason = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            // Preferred because it holds the reason our own write failed, where libzip's text
            // tells only the kind of error.
            if (out_.failure) return out_.failure->about(target_);
            return Failure(QStringLiteral("%1: %2").arg(target_, reason));
        }
        FileDescriptor out(std::exchange(out_.fd, -1));
        Outcome synced = syncFile(out.get());
        // Closed before either outcome is looked at, so a failed sync leaks no descriptor. The
        // rename waits for both, so the final name appears only on synced contents.
        Outcome closed = out.close();
        if (!synced) return synced.error().about(target_);
        if (!closed) return closed.error().about(target_);
        if (Outcome renamed = renameNoReplace(tempName_, QFile::encodeName(target_)); !renamed)
            return renamed.error().about(target_);
        // The temporary name is gone from here on, so the destructor has nothing to unlink.
        renamed_ = true;
        return syncFolder(folder_);
    }

private:
    // Takes charge of `source` whatever happens: it is freed here if the archive refuses it, and
    // belongs to the archive once zip_file_add() succeeds. That is why the second failure below
    // must not free it.
    Outcome add(const QString& name, zip_source_t* source, bool stored) {
        const zip_int64_t index =
            zip_file_add(zip_, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return zipFailure();
        }
        if (zip_set_file_compression(zip_, zip_uint64_t(index),
                                     stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
            return zipFailure();
        return Done{};
    }
    // Reads the error out of zip_, so it works only between start() and close(); close() words its
    // own failure after clearing zip_.
    Failure zipFailure() const {
        return Failure(
            QStringLiteral("%1: %2").arg(target_, QString::fromUtf8(zip_strerror(zip_))));
    }

    const QString target_;
    const QString folder_;
    const QString owner_;
    ZipTarget out_;
    // Empty until start() has made the file, which tells the destructor whether there is one to
    // remove.
    QByteArray tempName_;
    bool renamed_ = false;
    zip_t* zip_ = nullptr;
    std::vector<int> fds_;  // opened here and not yet libzip's
};

// pages/pages.jsonl into `fd`.
Outcome writePages(int fd, const WaczPages& pages, const QString& target) {
    SliceWriter out(fd, 1 << 20);
    out.add(kPagesHeader);
    // Stops asking for pages once a write has failed; finish() then gives the reason.
    for (std::size_t i = 0; i < pages.count && !out.failed(); ++i) {
        const WaczPage page = pages.page(i);
        // A time of 14:00:00 at +02:00 is written as 12:00:00Z.
        out.add("{\"url\": " + jsonString(page.url) + ", \"title\": " + jsonString(page.title) +
                ", \"ts\": \"" + page.time.toUTC().toString(Qt::ISODate).toLatin1() + "\"}\n");
    }
    if (Outcome written = out.finish(); !written) return written.error().about(target);
    return Done{};
}

}  // namespace

QString waczPathOf(const QString& warcPath) {
    // "/a/run.warc.gz" gives "/a/run.wacz"; a path without the suffix is kept whole, so "/a/run"
    // gives the same.
    const QString stem = warcPath.endsWith(QLatin1String(kWarcSuffix))
                             ? warcPath.chopped(int(strlen(kWarcSuffix)))
                             : warcPath;
    return stem + QStringLiteral(".wacz");
}

Expected<QString> writeWacz(const QString& warcPath, const QString& indexPath,
                            const WaczPages& pages, const QString& owner) {
    const QString target = QFileInfo(waczPathOf(warcPath)).absoluteFilePath();
    Packer packer(target, owner);
    if (Outcome started = packer.start(); !started) return started.error();

    // Collected as members are added, then listed in datapackage.json in that order.
    struct Resource {
        QString path;  // in the package
        Digest digest;
    };
    std::vector<Resource> resources;
    const auto addFile = [&](const QString& name, int fd, const QString& from,
                             bool stored) -> Outcome {
        // Has to come before packer.addFile(), which gives the descriptor away.
        auto digest = digestOf(fd, from);
        if (!digest) return digest.error();
        resources.push_back({name, *digest});
        return packer.addFile(name, fd, *digest, stored, from);
    };

    auto warc = packer.openFile(warcPath);
    if (!warc) return warc.error();
    const QString warcName = QStringLiteral("archive/") + QFileInfo(warcPath).fileName();
    if (Outcome added = addFile(warcName, *warc, warcPath, true); !added) return added.error();
    auto index = packer.openFile(indexPath);
    if (!index) return index.error();
    if (Outcome added = addFile(QStringLiteral("indexes/index.cdxj"), *index, indexPath, false);
        !added)
        return added.error();
    auto list = packer.scratchFile();
    // The list has no lasting name of its own, so its failures name the package.
    if (!list) return list.error();
    if (Outcome written = writePages(*list, pages, target); !written) return written.error();
    if (Outcome added = addFile(QStringLiteral("pages/pages.jsonl"), *list, target, false); !added)
        return added.error();

    QJsonArray listed;
    for (const Resource& resource : resources)
        listed.append(
            QJsonObject{{QStringLiteral("name"), QFileInfo(resource.path).fileName()},
                        {QStringLiteral("path"), resource.path},
                        {QStringLiteral("hash"), QString::fromLatin1(resource.digest.sha256)},
                        {QStringLiteral("bytes"), QJsonValue(resource.digest.bytes)}});
    // Serialised once: the digest below holds only for exactly these bytes, and the same array
    // goes into the zip. It cannot list itself or the digest file, which are made after `listed`.
    const QByteArray datapackage =
        QJsonDocument(
            QJsonObject{
                {QStringLiteral("profile"), QStringLiteral("data-package")},
                {QStringLiteral("wacz_version"), QStringLiteral("1.1.1")},
                {QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                {QStringLiteral("software"), QStringLiteral("Korvelin " KORVELIN_VERSION)},
                {QStringLiteral("resources"), listed}})
            .toJson(QJsonDocument::Indented);
    const QByteArray digest =
        QJsonDocument(
            QJsonObject{{QStringLiteral("path"), QStringLiteral("datapackage.json")},
                        {QStringLiteral("hash"), QString::fromLatin1(sha256Of(datapackage))}})
            .toJson(QJsonDocument::Indented);
    // Both arrays are locals of this function and so outlive packer.close(), where their bytes are
    // read.
    if (Outcome added = packer.addBytes(QStringLiteral("datapackage.json"), datapackage); !added)
        return added.error();
    if (Outcome added = packer.addBytes(QStringLiteral("datapackage-digest.json"), digest); !added)
        return added.error();
    // The members are compressed and written here, so trouble reading one of them can surface only
    // now.
    if (Outcome closed = packer.close(); !closed) return closed.error();
    return target;
}

}  // namespace korvelin::warc
