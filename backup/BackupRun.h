#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "backup/ArticleTask.h"
#include "backup/BlogLink.h"
#include "backup/RunCancel.h"
#include "backup/RunSink.h"
#include "backup/RunTracker.h"
#include "config/Settings.h"

namespace korvelin {

class HttpClient;
class IndexPage;
class TaskPool;

// One blog backup: the user's folders, resume point and settings are captured when the command
// starts, so nothing another command does can redirect it. BeiFen() walks the list pages newest
// first, hands every new article to a bounded pool, waits for all of them, closes the index page
// and moves the resume point, the last only when nothing failed.
class BackupRun {
public:
    BackupRun(QString appDir, QString userName, Settings settings, RunSink& sink);
    ~BackupRun();

    // The command's preparation: creates {appDir}/{user}/html and reads the resume point.
    void prepare();
    // The run itself; blocks until every task has finished.
    void BeiFen();
    // Ends the run early (the program is closing): transfers stop, the resume point stays.
    void cancel();

    // For tests: a fixed start time and locale for the index page.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setLocale(const QLocale& locale) { locale_ = locale; }

    const QString& userName() const { return userName_; }
    const QString& lastURL() const { return lastURL_; }
    const QString& indexPath() const { return indexPath_; }
    const std::vector<blogLink>& links() const { return linkTable_; }
    const RunSummary& summary() const { return summary_; }

private:
    QString listBase() const;
    void walk(ArticleTaskEnv& env, TaskPool& pool, QString& newest);
    void finish(bool indexOpen, IndexPage& index, const QString& newest);

    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    const QString htmlDir_;
    const QString indexPath_;
    RunSink& sink_;

    QString lastURL_;
    bool stateFailed_ = false;  // the resume point could not be read
    bool listFailed_ = false;
    RunCancel cancel_;
    std::atomic<bool> walking_ = false;

    std::vector<blogLink> linkTable_;
    TRunTracker tracker_;
    RunSummary summary_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    QLocale locale_ = QLocale::system();
};

}  // namespace korvelin
