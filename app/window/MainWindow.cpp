// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "album/AlbumRun.h"
#include "backup/BackupRun.h"
#include "http/HttpClient.h"
#include "run/UserName.h"
#include "util/OneLine.h"

namespace korvelin {

namespace {

// An installed program (in the install's bin folder, or anywhere under /usr) is shared and
// may be run by root, who can write its folder: its runs keep their files in the user's data
// folder. So does one whose folder cannot be written. An unpacked copy keeps them beside the
// program, so that it carries everything with it.
bool isInstalled(const QString& programDir) {
    const QString dir = QDir(programDir).canonicalPath();
    const QString installed = QDir(QStringLiteral(KORVELIN_INSTALL_BINDIR)).canonicalPath();
    return (!installed.isEmpty() && dir == installed) || dir.startsWith(u"/usr/");
}

QString chooseAppDir(const QString& programDir) {
    const QFileInfo info(programDir);
    if (!isInstalled(programDir) && info.isDir() && info.isWritable())
        return QDir(programDir).absolutePath();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/korvelin");
    QDir().mkpath(data);
    return data;
}

QString progressText(const QString& kind, const RunProgress& p) {
    QString text = QStringLiteral("%1 %2/%3").arg(kind).arg(p.done).arg(p.found);
    if (p.walking) text += u'+';
    if (p.failed > 0) text += QStringLiteral(" 失败 %1").arg(p.failed);
    if (p.pausing) text += QStringLiteral(" 等待中");
    return text;
}

}  // namespace

MainWindow::MainWindow(const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      programDir_(programDir) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Korvelin By Valdorin"));
    setFixedSize(455, 267);

    logView = new QPlainTextEdit(QStringLiteral("logView"), this);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setGeometry(0, 0, 455, 229);
    logView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->setTabChangesFocus(true);

    backupButton = new QPushButton(QStringLiteral("备份"), this);
    backupButton->setObjectName(QStringLiteral("backupButton"));
    backupButton->setGeometry(132, 237, 57, 25);

    userNameEdit = new QLineEdit(QStringLiteral("userNameEdit"), this);
    userNameEdit->setObjectName(QStringLiteral("userNameEdit"));
    userNameEdit->setGeometry(53, 239, 75, 21);

    makerLink = new QLabel(this);
    makerLink->setObjectName(QStringLiteral("makerLink"));
    makerLink->setGeometry(256, 245, 194, 17);
    makerLink->setTextFormat(Qt::RichText);
    makerLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    makerLink->setFocusPolicy(Qt::StrongFocus);

    albumButton = new QPushButton(QStringLiteral("相册"), this);
    albumButton->setObjectName(QStringLiteral("albumButton"));
    albumButton->setGeometry(195, 237, 57, 25);

    userNameLabel = new QLabel(QStringLiteral("用户名："), this);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    userNameLabel->setGeometry(1, 243, 48, 13);

    setTabOrder(logView, backupButton);
    setTabOrder(backupButton, userNameEdit);
    setTabOrder(userNameEdit, makerLink);
    setTabOrder(makerLink, albumButton);

    connect(backupButton, &QPushButton::clicked, this, &MainWindow::startBackup);
    connect(userNameEdit, &QLineEdit::returnPressed, this, &MainWindow::startBackup);
    connect(albumButton, &QPushButton::clicked, this, &MainWindow::startAlbum);
    connect(makerLink, &QLabel::linkActivated, this, &MainWindow::openLink);

    fillNotes();
}

MainWindow::~MainWindow() {
    stopRuns();
    blog_.runner.reset();
    album_.runner.reset();
}

void MainWindow::fillNotes() {
    appDir_ = chooseAppDir(programDir_);
    // The user's own file, then korvelin.ini in the folder of the runs (or, when it has none,
    // beside the program); a key in the latter wins.
    const QString folder =
        QFileInfo::exists(appDir_ + u'/' + Settings::fileName()) ? appDir_ : programDir_;
    const LoadedSettings loaded = Settings::load(
        QList<SettingsFile>{{Settings::userFile()}, {QDir(folder).filePath(Settings::fileName())}});
    settings_ = loaded.settings;
    logView->clear();
    userNameEdit->clear();
    setWindowTitle(caption());
    const QString home = settings_.makerPage + QStringLiteral("?key=Korvelin");
    makerLink->setText(QStringLiteral("我的博客：<a href=\"%1\" target=\"_blank\">%2</a>")
                           .arg(home.toHtmlEscaped(), settings_.makerPage.toHtmlEscaped()));
    const QStringList notes = {
        QStringLiteral(">程序不能备份您的私有文章。"),
        QStringLiteral(">含有中文的用户名，请以IE地址栏中的字符串作为准。"),
        QStringLiteral(">相册暂时只能下载默认相册里面的图片。"),
        QStringLiteral(">程序会自动从上一次备份的基础上备份新的文章，如果想全部重新备份，请删掉配置"
                       "文件config.ini。"),
        QStringLiteral(">使用多线程技术，备份更加快速！"),
        QStringLiteral(">问题反馈：") + settings_.feedbackPage,
        QString(38, u'='),
    };
    for (const QString& note : notes) addLine(note);
    // A refused value keeps its default; say so rather than run with a surprise.
    for (const QString& problem : loaded.errors + loaded.warnings) addLine(u'>' + problem);
    visitMakerPage();
}

void MainWindow::visitMakerPage() {
    // Turned off by a setting, or by idhttp.txt beside the program or, for an installed copy
    // whose folder the user cannot write, in the folder of its runs.
    if (!settings_.makerVisit) return;
    for (const QString& dir : {programDir_, appDir_})
        if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("idhttp.txt")))) return;
    // Start-up waits for this visit: keep it short, however slowly the page comes.
    HttpClient http({.connectTimeoutSeconds = 3,
                     .stallTimeoutSeconds = 3,
                     .maxTimeSeconds = 3,
                     .userAgent = Settings::kServiceUserAgent});
    RequestOptions options;
    options.followRedirects = false;
    options.referer = (settings_.makerPage + QStringLiteral("?key=Korvelin")).toUtf8();
    (void)http.get(settings_.makerPage, options);  // the answer and any failure are ignored
}

void MainWindow::addLine(const QString& line) {
    // A value from a settings file or a name typed stays on its line, control characters shown.
    logView->appendPlainText(escapedControls(line));
}

// The Backup and Album commands: trim the name, do nothing when it is empty, refuse names that
// leave appDir, disable the command's button, prepare the run here and start it on a runner.
void MainWindow::startRun(RunSlot& slot, QPushButton* button, const QString& kind,
                          const MakeRun& make) {
    const QString user = trimUserName(userNameEdit->text());
    if (user.isEmpty() || slot.busy) return;
    if (auto refusal = refusalOf(user)) {
        addLine(*refusal);
        return;
    }
    button->setEnabled(false);
    slot.runner.reset();  // the previous run has ended; its thread is done or nearly so
    slot.sink = std::make_unique<WindowSink>(
        this, [this](const QString& line) { addLine(line); },
        [this, &slot, kind](const RunProgress& p) {
            slot.progress = progressText(kind, p);
            updateCaption();
        },
        [this, &slot, button](const RunSummary&) {
            slot.busy = false;
            slot.progress.clear();
            button->setEnabled(true);
            updateCaption();
        });
    slot.run = make(user, *slot.sink);
    if (auto prepared = slot.run->prepare(); !prepared) {
        addLine(prepared.error().reason());
        button->setEnabled(true);
        return;
    }
    slot.busy = true;
    slot.runner = std::make_unique<BackgroundThread>([run = slot.run.get()] { run->execute(); });
}

void MainWindow::startBackup() {
    startRun(blog_, backupButton, QStringLiteral("备份"),
             [this](const QString& user, RunSink& sink) {
                 return std::make_unique<BackupRun>(appDir_, user, settings_, sink);
             });
}

void MainWindow::startAlbum() {
    startRun(album_, albumButton, QStringLiteral("相册"),
             [this](const QString& user, RunSink& sink) {
                 return std::make_unique<AlbumRun>(appDir_, user, settings_, sink);
             });
}

void MainWindow::updateCaption() {
    QStringList parts;
    for (const QString& p : {blog_.progress, album_.progress})
        if (!p.isEmpty()) parts.append(p);
    setWindowTitle(parts.isEmpty()
                       ? caption()
                       : caption() + QStringLiteral(" — ") + parts.join(QStringLiteral("，")));
}

void MainWindow::openLink(const QString& link) {
    QDesktopServices::openUrl(QUrl(link));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    stopRuns();
    event->accept();
}

void MainWindow::stopRuns() {
    // Stop promptly: transfers are cancelled, nothing half-written is left (pages are renamed
    // into place whole) and no resume point moves. Keep serving the log hand-off meanwhile.
    for (RunSlot* slot : {&blog_, &album_}) {
        if (slot->sink) slot->sink->close();
        if (slot->busy) slot->run->cancel();
    }
    while (blog_.busy || album_.busy)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
}

}  // namespace korvelin
