// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <memory>

#include "About.h"
#include "MainWindow.h"
#include "SampleService.h"
#include "SettingsDialog.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "archive/SavedRecord.h"
#include "config/IniFile.h"
#include "support/HeldArticles.h"

using namespace korvelin;
using korvelin::sample::SampleService;

// Stands in for the desktop's opener: what the window asks it to open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    explicit OpenedUrls(const QString& scheme) : scheme_(scheme) {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

private:
    QString scheme_;
};

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether every page of the user's folder is whole and in its record: what a stopped run keeps.
// A blog never started has no folder.
bool keptWhole(const QString& userDir, qsizetype& pages) {
    pages = 0;
    if (!QFileInfo::exists(userDir)) return true;
    const QStringList names =
        QDir(userDir + QStringLiteral("/html")).entryList({QStringLiteral("*.html")}, QDir::Files);
    pages = names.size();
    for (const QString& name : names)
        if (!readAll(userDir + QStringLiteral("/html/") + name).endsWith("</html>")) return false;
    SavedRecord record(userDir + QStringLiteral("/saved.tsv"));
    return record.load().ok() && qsizetype(record.size()) == names.size();
}

}  // namespace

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
    QString iniFile() const { return programDir->filePath(QStringLiteral("korvelin.ini")); }

    // Types `field`, presses `button` and waits for the run to end.
    static bool runToTheEnd(MainWindow& form, QPushButton* button, const QString& field) {
        form.userNameEdit->setText(field);
        QTest::mouseClick(button, Qt::LeftButton);
        return QTest::qWaitFor([button] { return button->isEnabled(); }, 20000);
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
        // Every control where it always was; the settings link beside them, on none of them.
        const std::pair<QWidget*, QRect> controls[] = {{form.logView, QRect(0, 0, 455, 229)},
                                                       {form.backupButton, QRect(132, 237, 57, 25)},
                                                       {form.userNameEdit, QRect(53, 239, 75, 21)},
                                                       {form.makerLink, QRect(256, 245, 194, 17)},
                                                       {form.albumButton, QRect(195, 237, 57, 25)},
                                                       {form.userNameLabel, QRect(1, 243, 48, 13)}};
        for (const auto& [control, place] : controls) {
            QCOMPARE(control->geometry(), place);
            QVERIFY(!form.settingsButton->geometry().intersects(place));
        }
        QVERIFY(form.rect().contains(form.settingsButton->geometry()));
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

    // Several blogs in the field run as one run: each blog once (a spelling given again is
    // dropped, saying so), each committed into its own folder, and the verdicts in a table at
    // the end.
    void severalBlogsRunAsOneRunWithATableOfVerdicts() {
        service.generate(QStringLiteral("ann"), 5, 0);
        service.generate(QStringLiteral("ben"), 3, 0);
        MainWindow form(programDir->path());
        QVERIFY(runToTheEnd(form, form.backupButton,
                            QStringLiteral("ann, %1/ben/blog，nobody ANN").arg(service.baseUrl())));
        const QStringList lines = logLines(form);
        QVERIFY(
            lines.contains(QStringLiteral(">ann given again as ANN: one blog, backed up once")));
        QCOMPARE(lines.mid(lines.size() - 4),
                 (QStringList{QStringLiteral("用户\t保存\t失败\t结果"),
                              QStringLiteral("ann\t5\t0\t完成"), QStringLiteral("ben\t3\t0\t完成"),
                              QStringLiteral("nobody\t0\t0\t未完成")}));
        for (const auto& [user, articles] : {std::pair{"ann", 5}, std::pair{"ben", 3}}) {
            const QString dir = programDir->filePath(QString::fromLatin1(user));
            QCOMPARE(QDir(dir + QStringLiteral("/html")).entryList(QDir::Files).size(), articles);
            QVERIFY(!ini::readValue(programDir->filePath(QStringLiteral("config.ini")),
                                    QString::fromLatin1(user), u"lastURL")
                         .value()
                         .isEmpty());
        }
        QVERIFY(!QFileInfo::exists(programDir->filePath(QStringLiteral("nobody"))));
        QCOMPARE(form.windowTitle(), MainWindow::caption());
    }

    // A list file named in the field runs its blogs with the others typed there; one that cannot
    // be read as a list runs nothing and says why.
    void listFilesInTheField_data() {
        QTest::addColumn<QByteArray>("list");   // empty: a FIFO; "-": no file at all
        QTest::addColumn<QString>("lastLine");  // %1: the list's path; empty: the run's table
        QTest::newRow("a list and a name") << QByteArray("# blogs\r\ncat\n\n  dog \n") << QString();
        QTest::newRow("a FIFO") << QByteArray() << QStringLiteral(">%1 is not a file");
        QTest::newRow("no such file")
            << QByteArray("-") << QStringLiteral(">cannot read %1: No such file or directory");
        QTest::newRow("no name in it")
            << QByteArray("# none yet\n") << QStringLiteral(">no user name in %1");
        QTest::newRow("a line that names no blog")
            << QByteArray("cat\nhttp://blogs.test/\n")
            << QStringLiteral(
                   ">%1 line 2: \"http://blogs.test/\" is no blog's address "
                   "(http://HOST/USER, http://HOST/USER/blog, or a page under it)");
    }

    void listFilesInTheField() {
        QFETCH(QByteArray, list);
        QFETCH(QString, lastLine);
        for (const char* user : {"cat", "dog", "emu"})
            service.generate(QString::fromLatin1(user), 2, 0);
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("my blogs.txt"));
        if (list.isEmpty()) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (list != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(list);
        }
        MainWindow form(programDir->path());
        service.clearRequests();
        // Dropped on the field, the file joins what was typed there, as its address: a space in
        // its path splits nothing.
        form.userNameEdit->setText(QStringLiteral("emu "));
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = form.userNameEdit->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.userNameEdit, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.userNameEdit, &drop);
        const QString field =
            QStringLiteral("emu ") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QCOMPARE(form.userNameEdit->text(), field);
        QVERIFY(runToTheEnd(form, form.backupButton, field));
        const QStringList lines = logLines(form);
        if (!lastLine.isEmpty()) {
            QCOMPARE(lines.last(), lastLine.arg(path));
            QCOMPARE(service.requestCount(), size_t(0));
            QVERIFY(!QFileInfo::exists(programDir->filePath(QStringLiteral("emu"))));
            return;
        }
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QStringList{QStringLiteral("emu\t2\t0\t完成"), QStringLiteral("cat\t2\t0\t完成"),
                              QStringLiteral("dog\t2\t0\t完成")}));
    }

    // A backup and an album run side by side, each a run of its own over the same folder, each
    // with its own bar.
    void aBackupAndAnAlbumRunSideBySide() {
        service.generate(QStringLiteral("nia"), 30, 6);
        MainWindow form(programDir->path());
        form.userNameEdit->setText(QStringLiteral("nia"));
        QTest::mouseClick(form.backupButton, Qt::LeftButton);
        QVERIFY(!form.backupProgress->isHidden());
        QTest::mouseClick(form.albumButton, Qt::LeftButton);
        QVERIFY(!form.albumProgress->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(form.backupButton->isEnabled() && form.albumButton->isEnabled(),
                                 20000);
        const QStringList lines = logLines(form);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^>备份完成：保存 30 篇"))).size(),
                 1);
        QCOMPARE(
            lines.filter(QRegularExpression(QStringLiteral("^>相册下载完成：保存 6 张"))).size(),
            1);
        QCOMPARE(
            QDir(programDir->filePath(QStringLiteral("nia/html"))).entryList(QDir::Files).size(),
            30);
        QCOMPARE(
            QDir(programDir->filePath(QStringLiteral("nia/pic"))).entryList(QDir::Files).size(), 6);
        QVERIFY(
            !ini::readValue(programDir->filePath(QStringLiteral("config.ini")), u"nia", u"lastURL")
                 .value()
                 .isEmpty());
        QCOMPARE(form.windowTitle(), MainWindow::caption());
    }

    // While a run goes, a bar along the log's lower edge shows the command line's status: done
    // of found, failed, the rate and the time left, the blogs ended of several; the caption keeps
    // its figures. Both go once the run has ended.
    void theProgressBarShowsTheStatusWhileARunGoes_data() {
        QTest::addColumn<bool>("album");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("status");   // how the bar's text starts, 3 tasks done
        QTest::addColumn<QString>("caption");  // how the caption's figures start
        QTest::newRow("a backup") << false << QStringLiteral("fay")
                                  << QStringLiteral("3/30 articles, 0 failed, ")
                                  << QStringLiteral("备份 3/30");
        QTest::newRow("an album") << true << QStringLiteral("fay")
                                  << QStringLiteral("3/30 pictures, 0 failed, ")
                                  << QStringLiteral("相册 3/30");
        QTest::newRow("two blogs") << false << QStringLiteral("fay gil")
                                   << QStringLiteral("0/2 blogs, 3/") << QStringLiteral("备份 3/");
    }

    void theProgressBarShowsTheStatusWhileARunGoes() {
        QFETCH(bool, album);
        QFETCH(QString, field);
        QFETCH(QString, status);
        QFETCH(QString, caption);
        service.generate(QStringLiteral("fay"), 30, 30);
        service.generate(QStringLiteral("gil"), 30, 0);
        // Three tasks end; every later one waits until the test lets it go.
        test::HeldArticles held(service, 3, album ? "/pic/item/" : "/blog/item/");
        MainWindow form(programDir->path());
        RunProgressBar* const bar = album ? form.albumProgress : form.backupProgress;
        QPushButton* const button = album ? form.albumButton : form.backupButton;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(bar->isHidden());
        const QRect textArea = form.logView->viewport()->geometry();
        form.userNameEdit->setText(field);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!bar->isHidden());
        QTRY_VERIFY2_WITH_TIMEOUT(held.holding() > 0, qPrintable(logLines(form).join(u'\n')),
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 3, 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(bar->text().startsWith(status), qPrintable(bar->text()), 20000);
        QVERIFY(
            form.windowTitle().startsWith(MainWindow::caption() + QStringLiteral(" — ") + caption));
        if (!field.contains(u' ')) {
            QTRY_COMPARE_WITH_TIMEOUT(bar->maximum(), 30, 20000);
            // The time left, once the walk has ended and the rate means something.
            QTRY_VERIFY2_WITH_TIMEOUT(bar->text().contains(QStringLiteral(", ETA ")),
                                      qPrintable(bar->text()), 20000);
        }
        // The log's text stops above the bar, which ends where the text did.
        QCOMPARE(form.logView->viewport()->geometry().bottom() + 1, bar->geometry().top());
        QCOMPARE(bar->geometry().bottom(), textArea.bottom());
        QVERIFY(bar->height() < 20);
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 20000);
        QVERIFY(bar->isHidden());
        QCOMPARE(form.logView->viewport()->geometry(), textArea);
        QCOMPARE(form.windowTitle(), MainWindow::caption());
    }

    // The closing line's index page and contents page open in the browser, its folders in the
    // file manager, each with a click, through the desktop's opener; the rest of the log opens
    // nothing.
    void theClosingLinesFilesOpenWithAClick_data() {
        QTest::addColumn<bool>("album");
        QTest::addColumn<QString>("target");  // the text clicked, its last occurrence
        QTest::addColumn<QString>("opened");  // under the folder of the backups; empty: nothing
        QTest::newRow("the index page")
            << false << QStringLiteral("jay.html") << QStringLiteral("jay/jay.html");
        QTest::newRow("the contents page") << false << QStringLiteral("contents page.html")
                                           << QStringLiteral("jay/contents page.html");
        QTest::newRow("the folder of a page")
            << false << QStringLiteral("/jay/") << QStringLiteral("jay/");
        QTest::newRow("an album's folder")
            << true << QStringLiteral("/jay/pic/") << QStringLiteral("jay/pic/");
        QTest::newRow("an article's line") << false << QStringLiteral("1 ") << QString();
    }

    void theClosingLinesFilesOpenWithAClick() {
        QFETCH(bool, album);
        QFETCH(QString, target);
        QFETCH(QString, opened);
        service.generate(QStringLiteral("jay"), 2, 2);
        MainWindow form(programDir->path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(
            runToTheEnd(form, album ? form.albumButton : form.backupButton, QStringLiteral("jay")));
        const QTextCursor found = form.logView->document()->find(
            target, form.logView->document()->characterCount(), QTextDocument::FindBackward);
        QVERIFY(!found.isNull());
        QTextCursor inside(form.logView->document());
        inside.setPosition(found.selectionStart() + 1);
        form.logView->setTextCursor(inside);
        form.logView->ensureCursorVisible();
        const QPoint point = form.logView->cursorRect(inside).center();
        OpenedUrls urls(QStringLiteral("file"));
        QTest::mouseClick(form.logView->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(urls.urls, opened.isEmpty()
                                ? QList<QUrl>{}
                                : QList<QUrl>{QUrl::fromLocalFile(programDir->filePath(opened))});
    }

    // The settings dialog shows the values in effect and the file it writes; a refused value
    // keeps it open and the file as it was; OK writes the keys the command line reads, every
    // other line kept, and the next run follows them.
    void theSettingsDialogWritesKorvelinIniAndTheNextRunFollowsIt() {
        service.generate(QStringLiteral("kim"), 2, 0, 1);
        MainWindow form(programDir->path());
        const QByteArray before = readAll(iniFile());
        QTest::mouseClick(form.settingsButton, Qt::LeftButton);
        auto* dialog = form.findChild<SettingsDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->fileLabel->text(), QStringLiteral("Settings file: ") + iniFile());
        QCOMPARE(dialog->folderEdit->text(), QString());
        QCOMPARE(dialog->folderEdit->placeholderText(), form.appDir());
        QCOMPARE(dialog->jobsBox->value(), 4);
        QVERIFY(!dialog->picturesBox->isChecked());

        dialog->folderEdit->setText(QStringLiteral("backups"));
        QTest::mouseClick(dialog->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(
            dialog->errorLabel->text(),
            QStringLiteral("Backup folder: expected an absolute path of a folder, on one line"));
        QCOMPARE(readAll(iniFile()), before);

        QTemporaryDir elsewhere;
        const QString folder = elsewhere.filePath(QStringLiteral("备份"));
        dialog->folderEdit->setText(folder + u'/');
        dialog->picturesBox->setChecked(true);
        dialog->waczBox->setChecked(true);
        // WACZ brings the web archive: shown, not written.
        QVERIFY(dialog->warcBox->isChecked());
        QVERIFY(!dialog->warcBox->isEnabled());
        dialog->jobsBox->setValue(3);
        QTest::mouseClick(dialog->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!form.findChild<SettingsDialog*>());
        QByteArray after = before;
        after.replace("Jobs=4\n", "Jobs=3\n");
        after += "BackupFolder=" + folder.toUtf8() + "\nArticlePictures=1\nWacz=1\n";
        QCOMPARE(readAll(iniFile()), after);
        QCOMPARE(form.settings().jobs, 3);
        QCOMPARE(form.backupDir(), folder);

        QVERIFY(runToTheEnd(form, form.backupButton, QStringLiteral("kim")));
        QVERIFY2(logLines(form).last().startsWith(QStringLiteral(">备份完成")),
                 qPrintable(logLines(form).last()));
        QCOMPARE(QDir(folder + QStringLiteral("/kim/html"))
                     .entryList({QStringLiteral("*.html")}, QDir::Files)
                     .size(),
                 2);
        QCOMPARE(QDir(folder + QStringLiteral("/kim/html/pictures")).entryList(QDir::Files).size(),
                 2);
        QCOMPARE(
            QDir(folder + QStringLiteral("/kim/warc")).entryList({QStringLiteral("*.wacz")}).size(),
            1);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/config.ini")));
        QVERIFY(!QFileInfo::exists(programDir->filePath(QStringLiteral("kim"))));
    }

    // Closing the window during a run of several blogs stops every one of them: each keeps the
    // pages it saved, whole and in its record, and its resume point stays.
    void closingDuringARunOfSeveralBlogsKeepsWhatEachSaved() {
        service.generate(QStringLiteral("lea"), 200, 0);
        service.generate(QStringLiteral("max"), 200, 0);
        test::HeldArticles held(service, 10);
        auto form = std::make_unique<MainWindow>(programDir->path());
        form->userNameEdit->setText(QStringLiteral("lea max"));
        QTest::mouseClick(form->backupButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(held.holding() > 0, 20000);
        form->close();
        form.reset();
        held.release();
        qsizetype saved = 0;
        for (const QString& user : {QStringLiteral("lea"), QStringLiteral("max")}) {
            qsizetype pages = 0;
            QVERIFY2(keptWhole(programDir->filePath(user), pages), qPrintable(user));
            saved += pages;
            QCOMPARE(
                ini::readValue(programDir->filePath(QStringLiteral("config.ini")), user, u"lastURL")
                    .value(),
                QString());
        }
        // Only the answers let through can have been saved: the run ended before the others came.
        QVERIFY(saved <= 10);
    }

    // With a Chinese locale the window's own new texts are Chinese; the rest stays as it is.
    void theNewTextsFollowTheLocale() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        loadTranslations();
        const auto english = qScopeGuard([&before] {
            for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
            QLocale::setDefault(before);
        });
        MainWindow form(programDir->path());
        QCOMPARE(form.settingsButton->text(), QStringLiteral("设置…"));
        QCOMPARE(form.backupButton->text(), QStringLiteral("备份"));
        QCOMPARE(form.backupProgress->text(), QStringLiteral("0/0+ 篇文章，失败 0"));
        QCOMPARE(form.albumProgress->text(), QStringLiteral("0/0+ 张图片，失败 0"));
        QTest::mouseClick(form.settingsButton, Qt::LeftButton);
        auto* dialog = form.findChild<SettingsDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("设置"));
        QCOMPARE(dialog->fileLabel->text(), QStringLiteral("设置文件：") + iniFile());
        QCOMPARE(dialog->picturesBox->text(), QStringLiteral("保存文章中的图片"));
        QCOMPARE(dialog->warcBox->text(), QStringLiteral("每次运行都保存网页存档（WARC）"));
        QCOMPARE(dialog->waczBox->text(), QStringLiteral("同时打包为 WACZ 文件"));
        QCOMPARE(dialog->browseButton->text(), QStringLiteral("选择…"));
        dialog->reject();
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
