// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "About.h"
#include "support/HeldArticles.h"
#include "MainWindow.h"
#include "SampleService.h"
#include "TerminationSignals.h"
#include "archive/SavedRecord.h"
#include "config/IniFile.h"

using namespace korvelin;
using korvelin::sample::SampleService;

class WindowTest : public QObject {
    Q_OBJECT

public:
    // How a run is started: a click on one of the two buttons, or Enter in the name field.
    enum class Start { BackupButton, AlbumButton, EnterKey };
    Q_ENUM(Start)

private:
    SampleService service;
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> programDir;

    QString maker() const { return service.baseUrl() + QStringLiteral("/valdorin/blog"); }
    QString feedback() const {
        return service.baseUrl() + QStringLiteral("/valdorin/blog/item/f.html");
    }
    // The lines of the window's log, its notes first.
    QStringList logLines(MainWindow& form) const {
        return form.logView->toPlainText().split(u'\n');
    }

    // The user's data folder of an installed window, emptied and given the test's korvelin.ini;
    // empty when it cannot be made.
    QString freshUserDataFolder() {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/korvelin");
        QDir(data).removeRecursively();
        if (!QDir().mkpath(data) ||
            !QFile::copy(programDir->filePath(QStringLiteral("korvelin.ini")),
                         data + QStringLiteral("/korvelin.ini")))
            return {};
        return data;
    }

private Q_SLOTS:
    void initTestCase() {
        // The tester's own settings and data folder stay out of the tests, and so do those of
        // other runs of these tests on the machine.
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(service.start());
    }

    void init() {
        programDir = std::make_unique<QTemporaryDir>();
        QFile ini(programDir->filePath(QStringLiteral("korvelin.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral(
                "[Korvelin]\nBlogHost=%1\nPhotoHost=%1\nMakerPage=%2\nFeedbackPage=%3\nJobs=4\n")
                .arg(service.baseUrl(), maker(), feedback())
                .toUtf8());
        ini.close();
        service.clearFaults();
        service.setLatencyMs(0);
        service.clearRequests();
    }

    void startsWithTheNotesAnEmptyFieldAndAFixedCaptionAndSize() {
        MainWindow form(programDir->path());
        const QStringList expected = {
            QStringLiteral(">程序不能备份您的私有文章。"),
            QStringLiteral(">含有中文的用户名，请以IE地址栏中的字符串作为准。"),
            QStringLiteral(">相册暂时只能下载默认相册里面的图片。"),
            QStringLiteral(">程序会自动从上一次备份的基础上备份新的文章，如果想全部重新备份，请删掉"
                           "配置文件config.ini。"),
            QStringLiteral(">使用多线程技术，备份更加快速！"),
            QStringLiteral(">问题反馈：") + feedback(),
            QStringLiteral("======================================"),
        };
        QCOMPARE(logLines(form), expected);
        QVERIFY(form.userNameEdit->text().isEmpty());
        // The version --version prints ("korvelin 1.8.0"), so a screenshot names the right one.
        const QString version =
            versionText(QStringLiteral("korvelin")).section(u'\n', 0, 0).section(u' ', 1);
        QVERIFY(!version.isEmpty());
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvelin V%1 By Valdorin").arg(version));
        QCOMPARE(form.size(), QSize(455, 267));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form.backupButton->geometry(), QRect(132, 237, 57, 25));
        QCOMPARE(form.appDir(), QDir(programDir->path()).absolutePath());
        QCOMPARE(form.makerLink->text(),
                 QStringLiteral("我的博客：<a href=\"%1?key=Korvelin\" target=\"_blank\">%1</a>")
                     .arg(maker()));
    }

    void startUpVisitSendsItsRefererUnlessIdhttpTxtExists() {
        { MainWindow form(programDir->path()); }
        auto requests = service.requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].path, std::string("/valdorin/blog"));
        QCOMPARE(QString::fromStdString(requests[0].header("Referer")),
                 maker() + QStringLiteral("?key=Korvelin"));
        QCOMPARE(requests[0].header("User-Agent"),
                 std::string("Mozilla/3.0 (compatible; Indy Library)"));

        service.clearRequests();
        QFile marker(programDir->filePath(QStringLiteral("idhttp.txt")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        { MainWindow form(programDir->path()); }
        QCOMPARE(service.requestCount(), size_t(0));
    }

    void startUpVisitGivesUpWhenTheMakerNeverAnswers() {
        // The service holds the answer until it stops: a window that comes up while the answer is
        // still held gave up on the visit itself rather than waiting for it.
        service.setFault("/valdorin/blog", {sample::Fault::Kind::Hang});
        { MainWindow form(programDir->path()); }
        QCOMPARE(service.requestCount(), size_t(1));
        QCOMPARE(service.answering(), 1);
    }

    void aRunStartsDisablesItsButtonAndComesBack_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("user");  // as typed
        QTest::addColumn<int>("articles");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("folder");   // what the run fills, under the user's folder
        QTest::addColumn<QString>("closing");  // how the run's last line starts

        QTest::newRow("backup button")
            << Start::BackupButton << QStringLiteral("  alice ") << 25 << 0
            << QStringLiteral("alice/html") << QStringLiteral(">备份完成");
        QTest::newRow("album button")
            << Start::AlbumButton << QStringLiteral("bob") << 0 << 6 << QStringLiteral("bob/pic")
            << QStringLiteral(">相册下载完成");
        QTest::newRow("enter in the name field")
            << Start::EnterKey << QStringLiteral("dave") << 3 << 0 << QStringLiteral("dave/html")
            << QStringLiteral(">备份完成");
    }

    void aRunStartsDisablesItsButtonAndComesBack() {
        QFETCH(Start, start);
        QFETCH(QString, user);
        QFETCH(int, articles);
        QFETCH(int, pictures);
        QFETCH(QString, folder);
        QFETCH(QString, closing);
        const QString name = user.trimmed();
        service.generate(name, articles, pictures);
        MainWindow form(programDir->path());
        form.userNameEdit->setText(user);
        QPushButton* const button =
            start == Start::AlbumButton ? form.albumButton : form.backupButton;
        QPushButton* const other =
            button == form.albumButton ? form.backupButton : form.albumButton;
        if (start == Start::EnterKey)
            QTest::keyClick(form.userNameEdit, Qt::Key_Return);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QVERIFY(other->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 20000);

        const QStringList lines = logLines(form);
        const int saved = articles + pictures;
        QCOMPARE(lines.size(), 7 + saved + 1);
        if (articles > 0)
            QVERIFY(lines.contains(QStringLiteral("1 ") + service.user(name).articles[0].title));
        QVERIFY2(lines.last().startsWith(closing), qPrintable(lines.last()));
        QCOMPARE(QDir(programDir->filePath(folder)).entryList(QDir::Files).size(), saved);
        QCOMPARE(form.windowTitle(), MainWindow::caption());
    }

    // A second album run keeps the pictures there and reads only the album pages.
    void albumAgainKeepsThePicturesThere() {
        service.generate(QStringLiteral("bob"), 0, 6);
        MainWindow form(programDir->path());
        form.userNameEdit->setText(QStringLiteral("bob"));
        QTest::mouseClick(form.albumButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.albumButton->isEnabled(), 20000);
        service.clearRequests();
        QTest::mouseClick(form.albumButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.albumButton->isEnabled(), 20000);
        QTRY_COMPARE(logLines(form).filter(QStringLiteral(" 已存在 ")).size(), 6);
        for (const auto& r : service.requests())  // album pages only
            QVERIFY(r.path.find("/pic/item") == std::string::npos);
    }

    // Installed under /usr, the window keeps its files and reads korvelin.ini in the user's
    // data folder, even when it could write its own folder (as root).
    void anInstalledWindowKeepsItsFilesInTheUsersDataFolder() {
        const QString data = freshUserDataFolder();
        QVERIFY(!data.isEmpty());
        {
            MainWindow form(QStringLiteral("/usr/bin"));
            QCOMPARE(form.appDir(), data);
            QCOMPARE(form.settings().jobs, 4);
        }
        QDir(data).removeRecursively();
    }

    // An installed window's own folder is the system's: idhttp.txt in its data folder, or
    // MakerVisit=0 in the user's settings file, turns the start-up visit off as well.
    void anInstalledWindowsVisitIsTurnedOffInTheUsersFolders() {
        const QString data = freshUserDataFolder();
        QVERIFY(!data.isEmpty());
        const auto visits = [this] {
            service.clearRequests();
            { MainWindow form(QStringLiteral("/usr/bin")); }
            return service.requestCount();
        };
        QCOMPARE(visits(), size_t(1));

        const QString marker = data + QStringLiteral("/idhttp.txt");
        QFile(marker).open(QIODevice::WriteOnly);
        QVERIFY(QFileInfo::exists(marker));
        QCOMPARE(visits(), size_t(0));
        QVERIFY(QFile::remove(marker));
        QCOMPARE(visits(), size_t(1));

        const QString userFile = Settings::userFile();
        QVERIFY(QDir().mkpath(QFileInfo(userFile).path()));
        QFile user(userFile);
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("[Korvelin]\nMakerVisit=0\n");
        user.close();
        QCOMPARE(visits(), size_t(0));
        QVERIFY(QFile::remove(userFile));
        QDir(data).removeRecursively();
    }

    void anEmptyNameDoesNothing() {
        MainWindow form(programDir->path());
        service.clearRequests();
        form.userNameEdit->setText(QStringLiteral(" \t "));
        QTest::mouseClick(form.backupButton, Qt::LeftButton);
        QTest::mouseClick(form.albumButton, Qt::LeftButton);
        QVERIFY(form.backupButton->isEnabled());
        QVERIFY(form.albumButton->isEnabled());
        QCOMPARE(logLines(form).size(), 7);
        QCOMPARE(service.requestCount(), size_t(0));
    }

    void closingDuringARunStopsPromptlyAndKeepsTheResumePoint() {
        service.generate(QStringLiteral("carol"), 400, 0);
        // Answers held until the window is gone: a close that waited for the transfers under
        // way instead of ending them would never return.
        test::HeldArticles held(service, 20);
        auto form = std::make_unique<MainWindow>(programDir->path());
        form->userNameEdit->setText(QStringLiteral("carol"));
        QTest::mouseClick(form->backupButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(held.holding() > 0, 20000);
        form->close();
        form.reset();
        held.release();
        const QString html = programDir->filePath(QStringLiteral("carol/html"));
        const QStringList pages = QDir(html).entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.size() < 400);
        for (const QString& page : pages) {
            QFile f(html + u'/' + page);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().endsWith("</html>"));
        }
        // The pages saved before the close are listed in one whole document.
        QFile index(programDir->filePath(QStringLiteral("carol/carol.html")));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray document = index.readAll();
        QVERIFY(document.startsWith("<html>\r\n"));
        QVERIFY(document.endsWith("</table>\r\n</body>\r\n</html>"));
        QCOMPARE(document.count("<tr>"), pages.size());
        QCOMPARE(
            ini::readValue(programDir->filePath(QStringLiteral("config.ini")), u"carol", u"lastURL")
                .value(),
            QString());
    }

    // A logout's SIGTERM stops the run as closing the window does: every page saved before it
    // is in the record and on the contents page, and the resume point stays.
    void sigtermStopsTheRunAndKeepsWhatWasSaved() {
        service.generate(QStringLiteral("erin"), 400, 0);
        test::HeldArticles held(service, 5);
        MainWindow form(programDir->path());
        TerminationSignals stopSignals;
        bool closed = false;
        connect(&stopSignals, &TerminationSignals::received, &form, [&form, &closed] {
            form.close();
            closed = true;
        });
        form.userNameEdit->setText(QStringLiteral("erin"));
        QTest::mouseClick(form.backupButton, Qt::LeftButton);
        const QString html = programDir->filePath(QStringLiteral("erin/html"));
        QTRY_VERIFY_WITH_TIMEOUT(held.holding() > 0, 20000);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
        held.release();
        QCOMPARE(stopSignals.receivedSignal(), SIGTERM);
        QVERIFY(form.backupButton->isEnabled());  // the run has ended

        const QStringList pages = QDir(html).entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.size() < 400);
        SavedRecord record(programDir->filePath(QStringLiteral("erin/saved.tsv")));
        QVERIFY(record.load().ok());
        QCOMPARE(record.size(), size_t(pages.size()));
        QFile contents(programDir->filePath(QStringLiteral("erin/contents page.html")));
        QVERIFY(contents.open(QIODevice::ReadOnly));
        QCOMPARE(contents.readAll().count("<li>"), pages.size());
        QCOMPARE(
            ini::readValue(programDir->filePath(QStringLiteral("config.ini")), u"erin", u"lastURL")
                .value(),
            QString());
    }

    // The program itself ends through its event loop on SIGTERM, with the status the command
    // line gives, instead of being killed by it.
    void theProgramEndsWith143OnSigterm() {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("config/korvelin"));
        QVERIFY(QFile::copy(programDir->filePath(QStringLiteral("korvelin.ini")),
                            home.filePath(QStringLiteral("config/korvelin/korvelin.ini"))));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(QStringLiteral(KORVELIN_WINDOW), {});
        QVERIFY(window.waitForStarted());
        // The start-up visit comes after the handlers are in place.
        QTRY_VERIFY_WITH_TIMEOUT(service.requestCount() > 0, 20000);
        QCOMPARE(::kill(pid_t(window.processId()), SIGTERM), 0);
        QVERIFY(window.waitForFinished(20000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 143);
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
