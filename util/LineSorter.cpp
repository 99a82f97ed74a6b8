// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/LineSorter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <queue>

#include "util/AtomicFile.h"
#include "util/Lines.h"
#include "util/SystemError.h"

namespace korvelin {

namespace {

// One run being merged: its file and the line read last.
struct RunReader {
    // Borrowed from runs_, which closes it; the reader owns just its buffer.
    std::FILE* file = nullptr;
    char* buffer = nullptr;
    size_t capacity = 0;
    // Points into `buffer`, so it holds only until the following next().
    QByteArrayView line;

    ~RunReader() { std::free(buffer); }
    // False at the end of the run or when it cannot be read (see std::ferror).
    bool next() {
        // getline() allocates and grows the buffer itself, hence the free() in the destructor.
        const ssize_t length = ::getline(&buffer, &capacity, file);
        if (length <= 0) return false;
        line = QByteArrayView(buffer, length - 1);  // less its '\n'
        return true;
    }
};

}  // namespace

LineSorter::LineSorter(QString folder, QString owner, qsizetype memoryLimit)
    : folder_(std::move(folder)), owner_(std::move(owner)), memoryLimit_(memoryLimit) {}

LineSorter::~LineSorter() {
    for (std::FILE* run : runs_) std::fclose(run);
}

Outcome LineSorter::add(QByteArrayView line) {
    held_ += line;
    held_ += '\n';
    // What sorting adds: a view per line.
    const qsizetype sortCost = held_.size() / 8;
    // With a limit of 900, 800 held bytes count as 800 + 100 and are spilled.
    if (held_.size() + sortCost < memoryLimit_) return Done{};
    return spill();
}

// The views point into held_, so they hold only while it is unchanged. Equal lines are all kept.
std::vector<QByteArrayView> LineSorter::heldSorted() const {
    std::vector<QByteArrayView> lines;
    forEachLine(held_, [&lines](QByteArrayView line, qsizetype) {
        lines.push_back(line);
        return true;
    });
    std::sort(lines.begin(), lines.end());
    return lines;
}

Outcome LineSorter::spill() {
    // Read back through the same descriptor: once unlinked, the open file is all the run needs.
    auto made = createTemp(folder_, owner_, O_RDWR);
    if (!made) return made.error().about(folder_);
    const QByteArray name = made->name;
    ::unlink(name.constData());
    // `made` owns the descriptor until fdopen() succeeds, so a failure here still closes it; after
    // release() fclose() does.
    std::FILE* run = ::fdopen(made->file.get(), "w+");
    if (!run) return systemFailure(QFile::decodeName(name), errno);
    (void)made->file.release();
    // Listed before it is written, so that the destructor closes it even when writing fails.
    runs_.push_back(run);
    for (const QByteArrayView line : heldSorted()) {
        std::fwrite(line.data(), 1, size_t(line.size()), run);
        std::fputc('\n', run);
    }
    // Assigning an empty array gives the memory back, which is the point of spilling.
    held_ = QByteArray();
    // The stream's error flag stays set after a failed write, so this one check covers the whole
    // loop above.
    if (std::fflush(run) != 0 || std::ferror(run))
        return systemFailure(QFile::decodeName(name), errno);
    return Done{};
}

// Hands over all lines in byte order, repeats included, straight from memory if nothing was
// spilled and otherwise by merging the runs. Success leaves the sorter empty; a failure from
// `each` stops the reading and is returned.
Outcome LineSorter::readSorted(const std::function<Outcome(QByteArrayView)>& each) {
    if (runs_.empty()) {
        const std::vector<QByteArrayView> lines = heldSorted();
        for (const QByteArrayView line : lines)
            if (Outcome taken = each(line); !taken) return taken;
        held_ = QByteArray();
        return Done{};
    }
    // The lines still in memory become one more run, so the merge has a single kind of source.
    if (!held_.isEmpty())
        if (Outcome spilled = spill(); !spilled) return spilled;

    // Made at full size and never grown: a copied reader would free the same buffer twice.
    std::vector<RunReader> readers(runs_.size());
    // priority_queue puts the greatest on top, so the order is turned round: of "apple" and
    // "pear", "apple" comes out first.
    auto later = [&](size_t a, size_t b) { return readers[a].line > readers[b].line; };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
    auto unreadable = [](int error) {
        return Failure{QStringLiteral("a sorted run: %1").arg(systemReason(error))};
    };
    for (size_t i = 0; i < runs_.size(); ++i) {
        readers[i].file = runs_[i];
        // Goes back to the start, and is also the repositioning a stream needs between writing and
        // reading.
        std::rewind(runs_[i]);
        if (readers[i].next())
            next.push(i);
        else if (std::ferror(runs_[i]))
            return unreadable(errno);
    }
    Outcome merged = Done{};
    while (!next.empty() && merged) {
        // A run is taken out of the queue before its line changes, since the queue orders by the
        // lines in `readers`. It goes back in with its next line, or stays out at its end.
        const size_t i = next.top();
        next.pop();
        if (Outcome taken = each(readers[i].line); !taken)
            merged = taken;
        else if (readers[i].next())
            next.push(i);
        else if (std::ferror(runs_[i]))
            merged = unreadable(errno);
    }
    // The runs are closed after a failed merge too, which frees their disk space, as they have no
    // name left.
    for (std::FILE* run : runs_) std::fclose(run);
    runs_.clear();
    return merged;
}

}  // namespace korvelin
