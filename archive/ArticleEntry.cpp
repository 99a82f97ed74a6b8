// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArticleEntry.h"

#include "service/ServiceAddress.h"

namespace korvelin {

// Derives an entry's key from its address and pins its run's start time to a fixed UTC offset.
ArticleEntry ArticleEntry::at(QString address) {
    ArticleEntry entry;
    // Before the move below, which may empty address.
    entry.key = keyOf(address);
    entry.address = std::move(address);
    return entry;
}

QString ArticleEntry::keyOf(QStringView address) {
    return service::pagePath(address);
}

QDateTime ArticleEntry::savedAtOf(const QDateTime& runStart) {
    return runStart.toOffsetFromUtc(runStart.offsetFromUtc());
}

}  // namespace korvelin
