// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include "SampleService.h"
#include "support/Backups.h"
#include "support/ServiceFixture.h"

namespace korvelin::test {

// The blog the end-to-end tests back up.
inline const QString kUser = QStringLiteral("alice");

// A blog on the sample service and the program folder it is backed up into: the folders and
// files of the backup, the addresses of its articles, and a backup to its end.
class BlogTest : public ServiceTest {
protected:
    explicit BlogTest(sample::SampleService::Options options = {}) : ServiceTest(options) {}

    // The program folder, which holds config.ini and a folder per user: the test's own folder
    // unless a test puts it elsewhere.
    virtual QString appDir() const { return dir(); }
    QString userDir(const QString& user = kUser) const { return appDir() + u'/' + user; }
    QString htmlDir() const { return userDir() + QStringLiteral("/html"); }
    QString recordPath() const { return userDir() + QStringLiteral("/saved.tsv"); }
    QString configPath() const { return appDir() + QStringLiteral("/config.ini"); }
    // The address of one of the user's articles on the service.
    QString articleUrl(const QString& id, const QString& user = kUser) const {
        return url(sample::SampleService::articlePath(user, id));
    }
    // A backup of `user`'s blog into the program folder with the test's settings.
    BackupResult backup(const QString& user = kUser) { return runBackup(appDir(), user, settings); }
    // A backup of the blog started at `at`.
    BackupResult backup(const QDateTime& at) { return runBackup(appDir(), kUser, settings, at); }
};

}  // namespace korvelin::test
