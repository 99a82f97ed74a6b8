// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <functional>
#include <optional>

#include "util/Expected.h"
#include "util/FileLock.h"

namespace korvelin {

struct FolderClaim;

// Every path of one user's backup, and nothing else joins them: {appDir}/config.ini with the
// resume points, and the user's folder {appDir}/{user} with its index page, contents page,
// record, the journal of the pages a backup is writing, run locks, html/ (article pages),
// html/pictures/ (pictures inside articles), pic/ (the album) and warc/ (the web archives of runs
// with Warc on). A name read from a file (the record, a page, the service) becomes a path only
// through the functions that check it stays inside its folder.
class BackupFolder {
public:
    BackupFolder(QString appDir, QString userName);
    // The folder of `userName` in appDir: names that differ only in case are one blog (as
    // config.ini's sections are), so an existing folder spelled otherwise is used as it is, and
    // with none there the name as given. Two folders that differ only in case would split one
    // blog's backup between them: refused, with a line naming them and what to do.
    static Expected<BackupFolder> find(const QString& appDir, const QString& userName);
    // The same from the names of the folders in appDir that match `userName` without regard to
    // case, however they were found.
    static Expected<BackupFolder> fromSpellings(const QString& appDir, const QString& userName,
                                                const QStringList& spellings);
    // The names of the folders in appDir that match `userName` without regard to case, read from
    // the folder.
    static QStringList spellingsIn(const QString& appDir, const QString& userName);
    // Whether a user name is one of the files the program keeps in appDir (config.ini and its
    // lock and temporary files, korvelin.ini, idhttp.txt, .korvelin-*), in any case: such a user's
    // folder would stand where the program's own file does.
    static bool isProgramFileName(QStringView userName);

    // The user's folder for a run that writes into it, as find() gives it; while no spelling of
    // it is there, also the lock in appDir under which the run creates it. Every run takes it
    // before it creates a user's folder and looks again once it holds it, so two first backups
    // of one blog under different spellings make one folder: the later one finds the earlier
    // one's. Waits up to `wait` for another run to let go.
    static Expected<FolderClaim> claim(const QString& appDir, const QString& userName,
                                       std::chrono::milliseconds wait = std::chrono::seconds(10));
    // The same with the folder found by `find` (see BlogsFolder).
    static Expected<FolderClaim> claim(const QString& appDir, const QString& userName,
                                       std::chrono::milliseconds wait,
                                       const std::function<Expected<BackupFolder>()>& find);
    // The lock claim() takes: {appDir}/.korvelin-folders.lock, there only while held.
    static QString creationLock(const QString& appDir);

    const QString& appDir() const { return appDir_; }
    const QString& userName() const { return userName_; }

    QString userDir() const;
    QString htmlDir() const;
    QString picturesDir() const;
    QString albumDir() const;
    QString warcDir() const;
    QString indexPage() const;     // {user}/{user}.html
    QString contentsPage() const;  // {user}/contents page.html
    // Where versions before 1.5 wrote the contents page, which a user named "contents" needs.
    QString legacyContentsPage() const;
    QString savedRecord() const;  // {user}/saved.tsv
    // The pages a backup is writing: {user}/.korvelin-journal (see PageJournal).
    QString pageJournal() const;
    QString backupLock() const;
    QString albumLock() const;
    QString resumeFile() const;  // {appDir}/config.ini
    static QString resumeFileIn(const QString& appDir);
    // The resume points stored since config.ini was last written: {appDir}/.korvelin-config.journal
    // (see ResumeJournal.h).
    static QString resumeJournalIn(const QString& appDir);
    // The web archive of the run that started at `startTime`:
    // warc/{user}-{UTC start, e.g. 20261215T145300Z}.warc.gz.
    QString warcFile(const QDateTime& startTime) const;

    // The index page's and the contents page's names inside the user's folder.
    QString indexFileName() const;
    static QString contentsFileName();
    static QString savedRecordFileName();
    // The folder of kept pictures inside html/, as a page's src names it.
    static QString picturesFolderName();

    // A page in html/ by its file name; nothing when the name is not one plain name there.
    std::optional<QString> articlePage(QStringView fileName) const;
    // A kept picture in html/pictures by its file name, under the same rule.
    std::optional<QString> keptPicture(QStringView fileName) const;
    // A file of the album by the tail the service names it with; nothing when the tail has a
    // ".." segment and would leave pic/.
    std::optional<QString> albumPicture(QStringView tail) const;
    // A file the user's folder holds by its path relative to the folder (a local link of the
    // index or contents page); nothing when it has a ".." segment or is absolute.
    std::optional<QString> insideUserDir(QStringView relative) const;

    // How messages name a page of html/: "html/{file}".
    static QString articleTarget(QStringView fileName);
    // The file name of the page of html/ a local link names ("html/{file}"); empty for a link
    // elsewhere.
    static QString articleFileOf(QStringView target);

    // Whether a name is one plain file name: not empty, not "." or "..", no slash, backslash
    // or NUL.
    static bool isPlainFileName(QStringView name);

private:
    QString appDir_;
    QString userName_;
};

// What BackupFolder::claim() gives a run.
struct FolderClaim {
    BackupFolder folder;
    std::optional<FileLock> creating;  // held until the run has made the folder
};

}  // namespace korvelin
