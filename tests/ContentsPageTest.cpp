#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "backup/ContentsPage.h"

using namespace korvelin;

namespace {

TEST(ContentsPage, TitlesKeepTheirCharacterReferencesButNeverAddMarkup) {
    struct Case {
        QString source, inert;
    } cases[] = {
        {QStringLiteral("Q&amp;A"), QStringLiteral("Q&amp;A")},
        {QStringLiteral("&#20013;&#x6587;"), QStringLiteral("&#20013;&#x6587;")},
        {QStringLiteral("a & b"), QStringLiteral("a &amp; b")},
        {QStringLiteral("&amp"), QStringLiteral("&amp;amp")},
        {QStringLiteral("<script>x()</script>"),
         QStringLiteral("&lt;script&gt;x()&lt;/script&gt;")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say &quot;hi&quot;")},
    };
    for (const Case& c : cases) EXPECT_EQ(inertTitle(c.source), c.inert) << c.source.toStdString();
}

// What a person sees in a real browser: the search filters as they type, nothing is fetched,
// and a title holding script stays text.
TEST(ContentsPage, InABrowserTheSearchFiltersAndNoScriptOfATitleRuns) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium and chromedriver are not installed (scripts/install-deps.sh)";
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 12, 15), QTime(9, 30));
    const std::vector<ContentsEntry> entries = {
        {QStringLiteral("3 旅行日记"), at, QStringLiteral("html/3 旅行日记.html"),
         QStringLiteral("http://127.0.0.1/a/3")},
        {QStringLiteral(
             "2 <img src=x "
             "onerror=\"window.__injected=true\"><script>window.__injected=true</script>"),
         at, QStringLiteral("html/2 x.html"), QStringLiteral("http://127.0.0.1/a/2")},
        {QStringLiteral("1 日记 100%25 &amp; more"), at, QStringLiteral("html/1 日记.html"),
         QStringLiteral("http://127.0.0.1/a/1")},
    };
    const QString path = dir.filePath(QStringLiteral("contents.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contentsPageBytes(QStringLiteral("alice"), entries));
    file.close();

    QProcess check;
    check.start(QStringLiteral("python3"),
                {QStringLiteral(KORVELIN_SOURCE_DIR "/tests/browser/contents_check.py"), path,
                 QStringLiteral("日记")});
    ASSERT_TRUE(check.waitForFinished(90'000));
    ASSERT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(check.readAllStandardOutput()).object();
    EXPECT_EQ(seen[u"total"].toInt(), 3);
    EXPECT_EQ(seen[u"visible"].toInt(), 2);
    EXPECT_EQ(seen[u"shown"].toString(), QStringLiteral("2"));
    EXPECT_TRUE(seen[u"requests"].toArray().isEmpty());
    EXPECT_FALSE(seen[u"scriptRan"].toBool());
}

}  // namespace
