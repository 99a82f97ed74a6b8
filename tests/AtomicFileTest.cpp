// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/Files.h"
#include "support/Printers.h"
#include "util/AtomicFile.h"

using namespace korvelin;
using korvelin::test::readAll;
using korvelin::test::snapshot;
using korvelin::test::writeFile;

namespace {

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
