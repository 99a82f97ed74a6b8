// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "archive/SavedRecord.h"
#include "run/ListWalk.h"

namespace korvelin {

// Where a backup's walk ends and which resume point a complete backup stores.
//
// The walk ends at the stored resume point (met by its path on the service). A pinned article
// stands first on every list page whatever its date: stored as the resume point it would end
// every later walk before the articles posted under it. So a stored point followed on its page
// by articles the record does not hold is doubtful: the next page, fetched alone, settles it
// (shown there again, it is pinned and the walk goes on). The point only says where the walk may
// end: every link read that the record lacks is fetched, behind the point too. The point to
// store is the first link of page 0 that no later page shows again and that the record does not
// date at or before the old point.
class ResumePoint {
public:
    // `stored`: the point the last complete backup stored, empty for none. `record`: the saved
    // articles, or null when the record could not be read. `log` takes the run's notices.
    ResumePoint(QString stored, const SavedRecord* record, std::function<void(const QString&)> log);

    const QString& stored() const { return stored_; }

    // Decides a list page: which of its links to launch (those `wanted` accepts, before the
    // point) and whether the walk goes on. The point itself, saved, is launched only when
    // `refetchPoint` asks for it (its page is gone).
    PageTake onPage(const ListedPage& page, const std::function<bool(const QString&)>& wanted,
                    const std::function<bool(const QString&)>& refetchPoint = {});

    // The point to store after a complete run; when page 0 held no link, empty for a blog the
    // record knows no article of, else the stored point.
    QString newest() const;

private:
    bool saved(const QString& link) const;
    bool recordHoldsArticles() const;
    // Whether an article the record does not hold stands after position `at` of `links`.
    bool unsavedBehind(const QStringList& links, qsizetype at) const;
    // Whether the record says an earlier backup saved the article no later than the point.
    bool savedNoLaterThanStored(const QString& link) const;

    const QString stored_;
    const QString storedPath_;  // stored_'s path on the service; empty: no point
    const SavedRecord* record_;
    const std::function<void(const QString&)> log_;

    struct FirstPageLink {
        QString link;
        bool older;  // saved no later than the stored point
    };
    std::vector<FirstPageLink> firstPage_;  // page 0's links before the point
    QString metOnFirstPage_;                // the stored point, as page 0 shows it
    QSet<QString> shownAgain_;              // links that stood on more than one list page
    struct PendingCheck {
        int page;            // where the point stood
        QString point;       // as the page shows it
        QStringList behind;  // the page's links after it
    };
    std::optional<PendingCheck> pending_;  // a point the next page has to confirm
};

}  // namespace korvelin
