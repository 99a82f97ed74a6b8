#include "backup/BackupRun.h"

#include <algorithm>

#include "backup/ArticleTask.h"
#include "backup/ResumeState.h"
#include "page/ServiceAddress.h"

namespace korvelin {

BackupRun::BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink,
                     StartClock clock)
    : PageRun(std::move(appDir), std::move(userName), std::move(settings), sink),
      htmlDir_(appDir_ + u'/' + userName_ + QStringLiteral("/html")),
      indexPath_(appDir_ + u'/' + userName_ + u'/' + userName_ + QStringLiteral(".html")),
      clock_(std::move(clock)) {}

Outcome BackupRun::prepare() {
    if (auto made = makeFolders({appDir_ + u'/' + userName_, htmlDir_}); !made) return made;
    auto stored = ResumeState(appDir_).read(userName_);
    if (stored) {
        lastURL_ = stored.value();
    } else {
        // A full backup still works (existing pages are kept); only the resume point stays.
        prepared_.update(stored.error());
        sink_.log(QStringLiteral(">无法读取断点文件 %1，本次将完整备份，断点不会更新。")
                      .arg(stored.error().reason()));
    }
    return Done{};
}

BackupRun::ListPages BackupRun::listPages() const {
    return {[this](int page) { return service::listPage(settings_.blogHost, userName_, page); },
            &PageAccess::GetURLS, QStringLiteral(">列表页下载失败"),
            QStringLiteral(">服务器持续拒绝请求（%1 秒内没有一次成功），本次备份停止。")};
}

PageTake BackupRun::onPage(int page, const QStringList& links) {
    if (page == 0) newest_ = links.first();
    const qsizetype resumeAt = links.indexOf(lastURL_);
    if (resumeAt >= 0) return {resumeAt, false};
    return {links.size(), true};
}

TaskOutcome<PackedLink> BackupRun::runTask(RunContext<PackedLink>& ctx, const QString& link,
                                           int sum) {
    TaskOutcome<blogLink> done = TDownContent(link, sum).BeiFen(ctx.pages, htmlDir_);
    // Every saved article is kept until the index is written: packed, not as three strings.
    return {done.ok, std::move(done.line),
            done.result ? std::optional(PackedLink::pack(*done.result)) : std::nullopt,
            done.cancelled};
}

std::vector<blogLink> BackupRun::links() const {
    std::vector<blogLink> links;
    links.reserve(linkTable_.size());
    for (const PackedLink& link : linkTable_) links.push_back(link.unpack());
    return links;
}

void BackupRun::begin(RunOutcome& outcome) {
    linkTable_.clear();
    newest_.clear();
    auto opened =
        index_.Open(indexPath_, userName_, IndexPage::startTimeText(clock_.now(), clock_.locale));
    indexOpen_ = opened.ok();
    if (!opened) {
        outcome.update(opened.error());
        sink_.log(QStringLiteral(">无法写入索引页 %1").arg(opened.error().reason()));
    }
}

Outcome BackupRun::writeIndex() {
    // Unpacked a slice at a time, so the table never stands in memory as strings whole.
    constexpr size_t kSlice = 512;
    std::vector<blogLink> slice;
    for (size_t at = 0; at < linkTable_.size(); at += kSlice) {
        slice.clear();
        for (size_t i = at; i < std::min(at + kSlice, linkTable_.size()); ++i)
            slice.push_back(linkTable_[i].unpack());
        if (auto written = index_.WriteRows(slice); !written) {
            (void)index_.Close();  // the failed write is what is reported
            return written;
        }
    }
    return index_.Close();
}

void BackupRun::finish(std::vector<PackedLink> results, RunOutcome& outcome) {
    linkTable_ = std::move(results);
    // Ids are unique, so an in-place sort gives the launch order.
    std::sort(linkTable_.begin(), linkTable_.end(),
              [](const PackedLink& a, const PackedLink& b) { return a.id < b.id; });
    if (indexOpen_) {
        auto finished = writeIndex();
        if (!finished) {
            outcome.update(finished.error());
            sink_.log(QStringLiteral(">无法写入索引页 %1").arg(finished.error().reason()));
        }
    }
    if (!outcome.ok()) {
        sink_.log(QStringLiteral(">本次备份有失败，断点未更新，下次备份会重新尝试。"));
        return;
    }
    auto stored = ResumeState(appDir_).write(userName_, newest_);
    if (!stored) {
        outcome.update(stored.error());
        sink_.log(QStringLiteral(">无法写入断点文件 %1").arg(stored.error().reason()));
    }
}

BackupRun::SummaryText BackupRun::summaryText() const {
    return {QStringLiteral(">备份%1：保存 %2 篇，失败 %3 篇。索引页：%4"), indexPath_};
}

}  // namespace korvelin
