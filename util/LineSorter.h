// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

#include "util/Expected.h"

namespace korvelin {

// Sorts text lines in bounded memory, for an index that grows with a run: past `memoryLimit`
// bytes the lines held are sorted and written out as a run to a temporary file in `folder`
// (named by `owner`, see createTemp(), and unlinked at once, so nothing is left behind), and the
// runs are merged when read.
class LineSorter {
public:
    static constexpr qsizetype kDefaultMemoryLimit = 4 * 1024 * 1024;

    LineSorter(QString folder, QString owner, qsizetype memoryLimit = kDefaultMemoryLimit);
    ~LineSorter();
    LineSorter(const LineSorter&) = delete;
    LineSorter& operator=(const LineSorter&) = delete;

    // A line without its line end (it must hold none). A failure: a run could not be written.
    Outcome add(QByteArrayView line);
    // Hands every line to `each` in byte order; a failure from `each` or from reading a run stops
    // there. The sorter is empty afterwards.
    Outcome readSorted(const std::function<Outcome(QByteArrayView)>& each);

    int runs() const { return int(runs_.size()); }  // written out so far

private:
    Outcome spill();
    std::vector<QByteArrayView> heldSorted() const;

    const QString folder_;
    const QString owner_;
    const qsizetype memoryLimit_;
    QByteArray held_;  // lines, each ending in '\n'
    std::vector<std::FILE*> runs_;
};

}  // namespace korvelin
