// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/PageJournal.h"

#include <fcntl.h>

#include <QFile>

#include "archive/RecordLine.h"
#include "util/LineBlocks.h"
#include "util/Lines.h"
#include "util/RegularFile.h"
#include "util/Sha1.h"
#include "util/WriteAll.h"

namespace korvelin {

namespace {

// A SHA-1 digest is 20 bytes, and each byte takes two hex digits.
constexpr qsizetype kDigestHex = 40;

// The size test comes first and refuses a line of exactly 40 bytes, so that reading the byte after
// the digest stays in range. Only lowercase digits pass, as toHex() writes them.
bool isDigestLine(QByteArrayView line) {
    if (line.size() <= kDigestHex || line[kDigestHex] != '\t') return false;
    for (char c : line.first(kDigestHex))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

QByteArray PageJournal::digestOf(QByteArrayView page) {
    Sha1 sha1;
    sha1.add(page);
    return sha1.result().toHex();
}

void PageJournal::start(const QString& path) {
    std::lock_guard lock(mutex_);
    path_ = path;
    file_ = FileDescriptor();
}

Outcome PageJournal::note(const ArticleEntry& entry, QByteArrayView page) {
    // The record's own line, and its date line when the page shows a date.
    const QByteArray lines = digestOf(page) + '\t' + record::lineOf(entry);
    // The digest is taken before the lock, so callers hash their pages side by side; opening,
    // writing and size_ stay together under it.
    std::lock_guard lock(mutex_);
    if (!file_) {
        auto opened = openRegularFile(path_, O_WRONLY | O_APPEND | O_CREAT);
        if (!opened) return opened.error();
        auto size = sizeOf(opened->get());
        if (!size) return size.error().about(path_);
        file_ = std::move(opened).value();
        // A journal left by an earlier run is appended to, so the count starts at its present
        // length rather than at zero.
        size_ = *size;
    }
    if (Outcome written = writeAll(file_.get(), lines); !written) {
        // The next entry must not join a part of this one.
        (void)truncateTo(file_.get(), size_);
        return written.error().about(path_);
    }
    // Moved on only after a whole write, so size_ is the length a later failed write is cut back
    // to.
    size_ += lines.size();
    return Done{};
}

// With the descriptor closed, a later note() opens the path again and creates a new file there.
void PageJournal::remove() {
    std::lock_guard lock(mutex_);
    file_ = FileDescriptor();
    if (!path_.isEmpty()) QFile::remove(path_);
}

Outcome PageJournal::forEach(const QString& path, const std::function<void(const Entry&)>& each) {
    std::optional<Entry> pending;  // its date line may follow
    const auto flush = [&] {
        if (pending) each(*pending);
        pending.reset();
    };
    Outcome read = readLineBlocks(path, [&](QByteArrayView piece, qint64) {
        forEachLine(
            piece,
            [&](QByteArrayView whole, qsizetype) {
                if (!whole.endsWith('\n')) return true;  // cut by a crash
                const QByteArrayView line = whole.chopped(1);
                // A date line counts only directly after its entry: flush() empties pending, so a
                // second one falls through and is refused as no digest line.
                if (pending && line.startsWith(record::kDateLineStart)) {
                    pending->article.date = record::dateOf(line);
                    flush();
                    return true;
                }
                // Even a line that is skipped below ends the wait, or a later date line would go
                // to the wrong article.
                flush();
                if (!isDigestLine(line)) return true;
                const QByteArrayView recordLine = line.sliced(kDigestHex + 1);
                if (!record::hasPage(recordLine) || record::pathOf(recordLine).isEmpty())
                    return true;
                // The digest is copied because pending can outlive the piece that line points
                // into.
                pending = Entry{record::entryOf(recordLine), line.first(kDigestHex).toByteArray()};
                return true;
            },
            LineEnds::Keep);
        return true;
    });
    // The last entry has no following line to hand it over when it lacks a date.
    flush();
    if (!read && read.error().code() == Failure::NotFound) return Done{};
    return read;
}

}  // namespace korvelin
