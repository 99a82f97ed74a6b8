// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/BackupFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "words/RecordLines.h"
#include "words/RunLines.h"

namespace korvelin {

namespace {

// Works out where a user's backup lies under appDir and settles which folder is the user's when
// names differ only in case. find() lists the spellings on disk and picks one or fails; claim()
// does the same and adds a lock when the folder has still to be made. The path methods only join
// strings and create nothing. Those that take a name from elsewhere check it first and return
// nothing when it is refused.
bool hasParentSegment(QStringView path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QStringView segment : path.split(separators))
        if (segment == u"..") return true;
    return false;
}

// `name` in `folder` when the joined path, cleaned, still lies under the folder: a second guard
// behind each check of a name, so that no single missed check writes outside.
std::optional<QString> under(const QString& folder, QStringView name) {
    const QString base = QDir::cleanPath(folder);
    const QString joined = QDir::cleanPath(base + u'/' + name.toString());
    // The slash in the test counts: without it "/b/html2/x" would pass as lying under "/b/html". A
    // name that cleans to the folder itself is refused too.
    if (!joined.startsWith(base + u'/')) return std::nullopt;
    // Only the part after the base is taken from the cleaned path, so the folder keeps the
    // spelling it was given.
    return folder + joined.sliced(base.size());
}

// An empty path counts as leaving, since it names the folder itself. "a/../b" is refused although
// it would end up inside; "a..b" passes, as only a whole ".." segment counts.
bool leavesFolder(QStringView relative) {
    return relative.isEmpty() || relative.startsWith(u'/') || relative.startsWith(u'\\') ||
           relative.contains(QChar(0)) || hasParentSegment(relative);
}

}  // namespace

BackupFolder::BackupFolder(QString appDir, QString userName)
    : appDir_(std::move(appDir)), userName_(std::move(userName)) {}

QStringList BackupFolder::spellingsIn(const QString& appDir, const QString& userName) {
    QStringList spellings;
    // Hidden is needed to list folders whose names begin with a dot.
    for (const QString& name :
         QDir(appDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (name.compare(userName, Qt::CaseInsensitive) == 0) spellings.append(name);
    return spellings;
}

bool BackupFolder::isProgramFileName(QStringView userName) {
    // Such a user's folder would stand in appDir where the program's own files do, such as
    // config.ini or the creation lock. Case is folded so that "Config.INI" is caught as well.
    const QString name = userName.toString().toCaseFolded();
    return name == u"config.ini" || name == u"korvelin.ini" || name == u"idhttp.txt" ||
           name.startsWith(u"config.ini.") || name.startsWith(u".korvelin-");
}

Expected<BackupFolder> BackupFolder::fromSpellings(const QString& appDir, const QString& userName,
                                                   const QStringList& spellings) {
    if (isProgramFileName(userName))
        return Failure(Failure::NotAllowed, words::userNameIsProgramFile(userName));
    // With "Ann" and "ann" both there, nothing tells which one holds the backup, so the user gets
    // both paths instead of a guess.
    if (spellings.size() > 1) {
        const QDir dir(appDir);
        QStringList paths;
        for (const QString& name : spellings)
            paths.append(QDir::toNativeSeparators(dir.absoluteFilePath(name)));
        return Failure(words::folderSpellings(paths, QDir::toNativeSeparators(dir.absolutePath())));
    }
    // The spelling on disk wins over the one typed: "ann" with a folder "Ann" gives "Ann", which
    // then also names the index page and the WARC files.
    return BackupFolder(appDir, spellings.isEmpty() ? userName : spellings.first());
}

Expected<BackupFolder> BackupFolder::find(const QString& appDir, const QString& userName) {
    return fromSpellings(appDir, userName, spellingsIn(appDir, userName));
}

Expected<FolderClaim> BackupFolder::claim(const QString& appDir, const QString& userName,
                                          std::chrono::milliseconds wait) {
    return claim(appDir, userName, wait, [&] { return find(appDir, userName); });
}

// `find` may be called twice, before the lock and under it, and must look at the disk afresh each
// time: a remembered answer would hide a folder made in between.
Expected<FolderClaim> BackupFolder::claim(const QString& appDir, const QString& userName,
                                          std::chrono::milliseconds wait,
                                          const std::function<Expected<BackupFolder>()>& find) {
    auto found = find();
    if (!found) return found.error();
    // A folder already there needs no lock, so the usual case never waits for another run.
    if (QFileInfo(found->userDir()).isDir())
        return FolderClaim{std::move(found).value(), std::nullopt};
    auto lock = FileLock::acquire(creationLock(appDir), wait);
    if (!lock) return lock.error().toldAs(words::cannotCreateFolder(lock.error().reason()));
    // Another run may have made the folder, in any spelling, before this one got the lock.
    auto again = find();
    // This can fail where the first look did not, when two spellings have appeared meanwhile.
    if (!again) return again.error();
    if (QFileInfo(again->userDir()).isDir())
        return FolderClaim{std::move(again).value(), std::nullopt};
    // The folder still does not exist. The caller gets the lock and must hold it until the folder
    // is made, or another run could find none and make a second spelling.
    return FolderClaim{std::move(again).value(), std::move(lock).value()};
}

// One lock for the whole appDir, not one per user name, so that runs spelling a name differently
// still wait for each other.
QString BackupFolder::creationLock(const QString& appDir) {
    return appDir + QStringLiteral("/.korvelin-folders.lock");
}

QString BackupFolder::userDir() const {
    return appDir_ + u'/' + userName_;
}

QString BackupFolder::htmlDir() const {
    return userDir() + QStringLiteral("/html");
}

// Inside html/, because the pages there refer to their pictures by the relative source
// "pictures/{name}".
QString BackupFolder::picturesDir() const {
    return htmlDir() + u'/' + picturesFolderName();
}

QString BackupFolder::albumDir() const {
    return userDir() + QStringLiteral("/pic");
}

QString BackupFolder::warcDir() const {
    return userDir() + QStringLiteral("/warc");
}

QString BackupFolder::indexPage() const {
    return userDir() + u'/' + indexFileName();
}

QString BackupFolder::contentsPage() const {
    return userDir() + u'/' + contentsFileName();
}

QString BackupFolder::savedRecord() const {
    return userDir() + u'/' + savedRecordFileName();
}

QString BackupFolder::pageJournal() const {
    return userDir() + QStringLiteral("/.korvelin-journal");
}

QString BackupFolder::backupLock() const {
    return userDir() + QStringLiteral("/.korvelin-backup.lock");
}

QString BackupFolder::albumLock() const {
    return userDir() + QStringLiteral("/.korvelin-album.lock");
}

QString BackupFolder::resumeFile() const {
    return resumeFileIn(appDir_);
}

// Lies beside the users' folders, so one file serves every user of appDir.
QString BackupFolder::resumeFileIn(const QString& appDir) {
    return appDir + QStringLiteral("/config.ini");
}

QString BackupFolder::resumeJournalIn(const QString& appDir) {
    return appDir + QStringLiteral("/.korvelin-config.journal");
}

QString BackupFolder::warcFile(const QDateTime& startTime) const {
    // In UTC, so that names sort by start time whatever the time zone: 09:07:02 at UTC+8 is
    // written as T010702Z.
    return warcDir() + u'/' + userName_ + u'-' +
           startTime.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) +
           QStringLiteral(".warc.gz");
}

QString BackupFolder::indexFileName() const {
    return userName_ + QStringLiteral(".html");
}

QString BackupFolder::contentsFileName() {
    // No index page can have this name: a user name never holds a space.
    return QStringLiteral("contents page.html");
}

QString BackupFolder::legacyContentsPage() const {
    return userDir() + QStringLiteral("/contents.html");
}

QString BackupFolder::savedRecordFileName() {
    return QStringLiteral("saved.tsv");
}

// isKeptPictureSource() spells this name out in its pattern, so the two must change together.
QString BackupFolder::picturesFolderName() {
    return QStringLiteral("pictures");
}

// Dots are refused only as the whole names "." and "..": "a..b.html" is plain.
bool BackupFolder::isPlainFileName(QStringView name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<QString> BackupFolder::articlePage(QStringView fileName) const {
    if (!isPlainFileName(fileName)) return std::nullopt;
    return under(htmlDir(), fileName);
}

std::optional<QString> BackupFolder::keptPicture(QStringView fileName) const {
    if (!isPlainFileName(fileName)) return std::nullopt;
    return under(picturesDir(), fileName);
}

std::optional<QString> BackupFolder::albumPicture(QStringView tail) const {
    // The service's tails may begin with a slash of their own; the file keeps the name as given.
    if (hasParentSegment(tail) || tail.contains(QChar(0))) return std::nullopt;
    // A tail "/a.jpg" gives "pic//a.jpg", which the file system reads as a single slash.
    return albumDir() + u'/' + tail.toString();
}

std::optional<QString> BackupFolder::insideUserDir(QStringView relative) const {
    if (leavesFolder(relative)) return std::nullopt;
    return userDir() + u'/' + relative.toString();
}

QString BackupFolder::articleTarget(QStringView fileName) {
    return QStringLiteral("html/") + fileName.toString();
}

// Undoes articleTarget(); a target outside html/ gives an empty string. Only the prefix is looked
// at: "html/pictures/x" gives "pictures/x", which articlePage() then refuses for its slash.
QString BackupFolder::articleFileOf(QStringView target) {
    constexpr QStringView kHtml = u"html/";
    return target.startsWith(kHtml) ? target.sliced(kHtml.size()).toString() : QString();
}

}  // namespace korvelin
