// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>

#include "support/Printers.h"
#include "util/FileLock.h"
#include "util/RegularFile.h"

using namespace korvelin;
using namespace std::chrono_literals;

namespace {

// take() never waits: a second taker hears the holder's process id; the file stays.
TEST(FileLock, TakeSaysBusyWithTheHoldersProcessId) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.lock"));
    {
        auto first = FileLock::take(path);
        ASSERT_TRUE(first);
        auto second = FileLock::take(path);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().code(), Failure::Busy);
        EXPECT_EQ(second.error().reason(), QString::number(::getpid()));
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(FileLock::take(path));

    const QString folder = dir.filePath(QStringLiteral("folder.lock"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.lock")));
    auto unopenable = FileLock::take(folder);
    ASSERT_FALSE(unopenable);
    EXPECT_NE(unopenable.error().code(), Failure::Busy);
    EXPECT_EQ(unopenable.error().reason(), folder + QStringLiteral(": is a folder"));
}

// acquire() waits for a holder that lets go within the wait, and says "locked" only when one
// kept it throughout; its file goes with the lock.
TEST(FileLock, AcquireWaitsForTheHolderThenSaysLocked) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini.lock"));
    auto held = FileLock::acquire(path, 1s);
    ASSERT_TRUE(held);
    auto refused = FileLock::acquire(path, 50ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason(), path + QStringLiteral(": locked by another program"));

    std::jthread letGo([&held] {
        std::this_thread::sleep_for(100ms);
        (void)held->close();
    });
    auto waited = FileLock::acquire(path, 30s);
    ASSERT_TRUE(waited) << waited.error().reason().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(waited->close());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A file the caller appends to is locked on its own descriptor.
TEST(FileLock, AnOpenFileIsLockedWithoutWaiting) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    auto open = [&] { return openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT).value(); };
    auto first = FileLock::lockOpenFile(open());
    ASSERT_TRUE(first);
    auto second = FileLock::lockOpenFile(open());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code(), Failure::Busy);
    EXPECT_TRUE(first->close());
    EXPECT_TRUE(FileLock::lockOpenFile(open()));
    EXPECT_TRUE(QFileInfo::exists(path));
}

}  // namespace
