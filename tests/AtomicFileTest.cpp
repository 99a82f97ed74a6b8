// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>

#include "support/Files.h"
#include "support/Printers.h"
#include "util/AtomicFile.h"

using namespace korvelin;
using korvelin::test::readAll;
using korvelin::test::snapshot;
using korvelin::test::writeFile;

namespace {

// What a stream writes can be read back through the same descriptor before the file is in place:
// a web archive reads a downloaded body that way, with no name or /proc to open it by.
TEST(AtomicFile, AStreamedFileCanBeReadBackThroughItsDescriptor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.jpg"));
    auto written = writeFileAtomically(
        path,
        [](int fd) -> Outcome {
            if (::write(fd, "bytes", 5) != 5) return Failure{QStringLiteral("write")};
            char back[5] = {};
            if (::pread(fd, back, 5, 0) != 5 || QByteArrayView(back, 5) != "bytes")
                return Failure{QStringLiteral("read back: %1").arg(errno)};
            return Done{};
        },
        IfExists::Replace);
    ASSERT_TRUE(written) << written.error().reason().toStdString();
    EXPECT_EQ(readAll(path), QByteArray("bytes"));
}

// A symbolic link where a file is written in one piece is replaced by the file; what it pointed
// at, and a dangling link's target, stay as they were.
TEST(AtomicFile, ALinkInThePlaceOfTheFileIsReplacedNeverWrittenThrough) {
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("kept.html"));
    writeFile(kept, "a complete page of the user's own");
    const auto before = snapshot(outside.path());
    for (const IfExists ifExists : {IfExists::Replace, IfExists::Keep}) {
        for (const QString& target : {kept, outside.filePath(QStringLiteral("gone.html"))}) {
            SCOPED_TRACE(target.toStdString() +
                         (ifExists == IfExists::Keep ? " keep" : " replace"));
            const QString path = dir.filePath(QStringLiteral("page.html"));
            QFile::remove(path);
            ASSERT_TRUE(QFile::link(target, path));
            auto written = writeFileAtomically(path, "the page", ifExists);
            ASSERT_TRUE(written) << written.error().reason().toStdString();
            EXPECT_FALSE(written->existed);
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(readAll(path), QByteArray("the page"));
            EXPECT_EQ(snapshot(outside.path()), before);
        }
    }
}

// A new file is written whole or not at all and never takes the place of anything, a link
// (dangling or not) included; both ways leave no temporary file behind.
TEST(AtomicFile, ANewFileNeverReplacesWhatIsThere) {
    for (const NewFileWay way :
         {NewFileWay::Unnamed, NewFileWay::UnnamedByProcName, NewFileWay::TemporaryName}) {
        SCOPED_TRACE(int(way));
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString path = dir.filePath(QStringLiteral("1 第1篇.html"));
        const mode_t mask = ::umask(027);
        auto written = writeNewFile(path, "the page", way);
        ::umask(mask);
        ASSERT_TRUE(written) << written.error().reason().toStdString();
        EXPECT_TRUE(*written);
        EXPECT_EQ(readAll(path), QByteArray("the page"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less the umask, as for any file made

        auto again = writeNewFile(path, "another page", way);
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
        EXPECT_EQ(readAll(path), QByteArray("the page"));

        const QString link = dir.filePath(QStringLiteral("link.html"));
        ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("gone.html")), link));
        auto overLink = writeNewFile(link, "a page", way);
        ASSERT_TRUE(overLink);
        EXPECT_FALSE(*overLink);
        EXPECT_TRUE(snapshot(outside.path()).empty());

        auto nowhere = writeNewFile(dir.filePath(QStringLiteral("no folder/page.html")), "x", way);
        ASSERT_FALSE(nowhere);
        EXPECT_TRUE(nowhere.error().reason().contains(QStringLiteral("no folder/page.html")));
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("1 第1篇.html"), QStringLiteral("link.html")}));
    }
}

}  // namespace
