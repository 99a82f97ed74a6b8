// SPDX-License-Identifier: GPL-3.0-or-later
// A reader of stdout that goes away (`korvelin-cli backup … | head -n 3`) ends the printing, not
// the backup: the index document, the record and the resume point are written as after any
// complete run.
#include <QProcess>

#include "config/IniFile.h"
#include "support/Printers.h"
#include "support/ServiceFixture.h"
#include "support/SiteFiles.h"

using namespace korvelin;
using korvelin::test::filesIn;
using korvelin::test::readAll;

namespace {

class ClosedPipeTest : public test::ServiceTest {};

TEST_F(ClosedPipeTest, TheBackupFinishesWhenTheReaderOfStdoutExits) {
    service.generate(QStringLiteral("alice"), 200, 0);
    ASSERT_TRUE(test::writeCliSettings(dir(), service.baseUrl()));
    QProcess shell;
    // The backup's own exit status, after head has read three lines and gone.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" backup alice --dir \"$1\" | head -n 3 >/dev/null; "
                                "exit ${PIPESTATUS[0]}"),
                 QStringLiteral(KORVELIN_CLI), dir()});
    ASSERT_TRUE(shell.waitForFinished(60'000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(filesIn(dir() + QStringLiteral("/alice/html")).size(), 200);
    EXPECT_EQ(readAll(dir() + QStringLiteral("/alice/alice.html")).count("<tr>"), 200);
    // The header, then each article's line and its date line.
    EXPECT_EQ(readAll(dir() + QStringLiteral("/alice/saved.tsv")).count('\n'), 1 + 2 * 200);
    EXPECT_FALSE(ini::readValue(dir() + QStringLiteral("/config.ini"), u"alice", u"lastURL")
                     .value()
                     .isEmpty());
    EXPECT_TRUE(shell.readAllStandardError().contains("备份完成"));
}

}  // namespace
