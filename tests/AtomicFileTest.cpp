// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
