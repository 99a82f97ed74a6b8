// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup/ResumePoint.h"

#include <algorithm>

#include "archive/ArticleEntry.h"
#include "words/RecordLines.h"

namespace korvelin {

ResumePoint::ResumePoint(QString stored, const SavedRecord* record,
                         std::function<void(const QString&)> log)
    : stored_(std::move(stored)),
      storedPath_(stored_.isEmpty() ? QString() : ArticleEntry::keyOf(stored_)),
      record_(record),
      log_(std::move(log)) {}

bool ResumePoint::saved(const QString& link) const {
    return record_ && record_->contains(link);
}

PageTake ResumePoint::onPage(const ListedPage& page,
                             const std::function<bool(const QString&)>& wanted,
                             const std::function<bool(const QString&)>& refetchPoint) {
    for (const QString& link : page.repeated) shownAgain_.insert(link);
    if (page.number == 0 && page.fresh.isEmpty() && recordHoldsArticles())
        log_(words::firstPageEmptyPointKept());
    PageTake take{{}, true};
    if (pending_) {
        // A pinned article stands on every list page: one that is not shown again stands where
        // its date puts it, and what follows it is older.
        PendingCheck check = std::move(*pending_);
        pending_.reset();
        if (!page.repeated.contains(check.point)) {
            // The walk ends here; what this page showed that the record lacks is fetched all
            // the same.
            if (check.page == 0) metOnFirstPage_ = check.point;
            take.goOn = false;
            for (const QString& link : page.fresh)
                if (wanted(link)) take.launch.append(link);
            return take;
        }
        log_(words::resumePointPinned(check.point));
        if (check.page == 0)
            for (const QString& link : check.behind)
                firstPage_.push_back({link, savedNoLaterThanStored(link)});
    }
    for (qsizetype i = 0; i < page.fresh.size(); ++i) {
        const QString& link = page.fresh[i];
        if (!storedPath_.isEmpty() && ArticleEntry::keyOf(link) == storedPath_) {
            // The walk sees the point too: a saved page of it that is gone is fetched again.
            if (refetchPoint && saved(link) && refetchPoint(link)) take.launch.append(link);
            if (!unsavedBehind(page.fresh, i)) {
                if (page.number == 0) metOnFirstPage_ = link;
                take.goOn = false;
                break;
            }
            // Articles no backup saved stand behind the point: it is pinned and they are new,
            // or the record lacks them (a list ordered by last edit; an article deleted meanwhile
            // moved an older one up). Read now, they are fetched either way: the point says where
            // the walk may end, not which links it has read to skip. Whether the walk goes on
            // waits for the next page.
            PendingCheck check{page.number, link, {}};
            for (qsizetype j = i + 1; j < page.fresh.size(); ++j) {
                check.behind.append(page.fresh[j]);
                if (wanted(page.fresh[j])) take.launch.append(page.fresh[j]);
            }
            pending_ = std::move(check);
            take.ahead = false;  // one page decides
            break;
        }
        if (page.number == 0) firstPage_.push_back({link, savedNoLaterThanStored(link)});
        if (wanted(link)) take.launch.append(link);
    }
    return take;
}

bool ResumePoint::unsavedBehind(const QStringList& links, qsizetype at) const {
    return std::any_of(links.begin() + at + 1, links.end(),
                       [this](const QString& link) { return !saved(link); });
}

bool ResumePoint::savedNoLaterThanStored(const QString& link) const {
    if (!record_ || storedPath_.isEmpty()) return false;
    const std::optional<ArticleEntry> point = record_->find(storedPath_);
    const std::optional<ArticleEntry> entry = point ? record_->find(link) : std::nullopt;
    return point && entry && entry->at <= point->at;
}

QString ResumePoint::newest() const {
    // A pinned article shows on later list pages too, and the record dates it no later than
    // the stored point (an article posted after that point was saved after it), so the first
    // link of page 0 with neither mark is the newest.
    for (const FirstPageLink& first : firstPage_)
        if (!first.older && !shownAgain_.contains(first.link)) return first.link;
    if (!metOnFirstPage_.isEmpty()) return metOnFirstPage_;
    for (const FirstPageLink& first : firstPage_)
        if (!shownAgain_.contains(first.link)) return first.link;
    if (!firstPage_.empty()) return firstPage_.front().link;
    // Page 0 showed nothing: an empty blog, or a glitch of the service. While the record says
    // the blog had articles, the point stays, so that one bad answer does not make the next
    // backup walk the whole list.
    return recordHoldsArticles() ? stored_ : QString();
}

bool ResumePoint::recordHoldsArticles() const {
    return record_ && !record_->empty();
}

}  // namespace korvelin
