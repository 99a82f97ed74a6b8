// SPDX-License-Identifier: GPL-3.0-or-later
// The package writer on its own: whatever holds the package's name is left as it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/Files.h"
#include "support/Printers.h"
#include "warc/WaczPackage.h"
#include "warc/WarcWriter.h"

using namespace korvelin;

namespace {

// A file or a dangling link at the name, there since the archive was opened: no package, a
// reason naming it, the entry untouched and no temporary file left.
TEST(WaczPackage, ANameTakenSinceTheArchiveOpenedIsLeftAlone) {
    for (const bool asLink : {false, true}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString warc = dir.path() + QStringLiteral("/alice-20240501T120000Z.warc.gz");
        auto writer = warc::WarcWriter::open(warc, {{"user", "alice"}}, QStringLiteral("backup"));
        ASSERT_TRUE(writer);
        auto files = (*writer)->finish();
        ASSERT_TRUE(files);
        const QString package = warc::waczPathOf(files->warc);
        EXPECT_EQ(package, dir.path() + QStringLiteral("/alice-20240501T120000Z.wacz"));
        if (asLink)
            ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(package).constData()), 0);
        else
            ASSERT_NO_FATAL_FAILURE(test::writeFile(package, "earlier"));

        auto written = warc::writeWacz(files->warc, files->index, {}, QStringLiteral("backup"));
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().reason().startsWith(package + QStringLiteral(": ")))
            << written.error().reason().toStdString();
        if (asLink)
            EXPECT_EQ(QFile::symLinkTarget(package), dir.path() + QStringLiteral("/elsewhere"));
        else
            EXPECT_EQ(test::readAll(package), "earlier");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                  (QStringList{QStringLiteral("alice-20240501T120000Z.cdxj"),
                               QStringLiteral("alice-20240501T120000Z.wacz"),
                               QStringLiteral("alice-20240501T120000Z.warc.gz")}));
    }
}

}  // namespace
