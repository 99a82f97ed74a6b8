// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "ClosingLinks.h"
#include "SettingsDialog.h"
#include "http/HttpClient.h"
#include "util/OneLine.h"
#include "words/WindowLines.h"

namespace korvelin {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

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

}  // namespace

MainWindow::MainWindow(const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      programDir_(programDir),
      appDir_(chooseAppDir(programDir)),
      windowSettings_(programDir_, appDir_) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Korvelin By Valdorin"));
    setFixedSize(455, 267);

    logView = new LogView(this);
    logView->setPlainText(QStringLiteral("logView"));
    logView->setObjectName(QStringLiteral("logView"));
    logView->setGeometry(0, 0, 455, 229);
    logView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->setTabChangesFocus(true);

    backupButton = new QPushButton(words::backupButton(), this);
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

    albumButton = new QPushButton(words::albumButton(), this);
    albumButton->setObjectName(QStringLiteral("albumButton"));
    albumButton->setGeometry(195, 237, 57, 25);

    userNameLabel = new QLabel(words::userNameLabel(), this);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    userNameLabel->setGeometry(1, 243, 48, 13);

    // In the strip between the log and the maker's link, clear of every other control.
    settingsButton = new QToolButton(this);
    settingsButton->setObjectName(QStringLiteral("settingsButton"));
    settingsButton->setText(Text::tr("Settings…"));
    settingsButton->setToolTip(
        Text::tr("The backup folder, pictures, web archive and downloads at once"));
    settingsButton->setAutoRaise(true);
    settingsButton->setGeometry(375, 230, 78, 15);

    // Along the log's lower edge while a run goes; the text stops above them.
    backupProgress = new RunProgressBar(Text::tr("articles"));
    backupProgress->setObjectName(QStringLiteral("backupProgress"));
    albumProgress = new RunProgressBar(Text::tr("pictures"));
    albumProgress->setObjectName(QStringLiteral("albumProgress"));
    logView->addFooter(backupProgress);
    logView->addFooter(albumProgress);
    blog_.button = backupButton;
    blog_.bar = backupProgress;
    album_.button = albumButton;
    album_.bar = albumProgress;

    setTabOrder(logView, backupButton);
    setTabOrder(backupButton, userNameEdit);
    setTabOrder(userNameEdit, makerLink);
    setTabOrder(makerLink, albumButton);
    setTabOrder(albumButton, settingsButton);

    connect(backupButton, &QPushButton::clicked, this, &MainWindow::startBackup);
    connect(userNameEdit, &QLineEdit::returnPressed, this, &MainWindow::startBackup);
    connect(albumButton, &QPushButton::clicked, this, &MainWindow::startAlbum);
    connect(makerLink, &QLabel::linkActivated, this, &MainWindow::openLink);
    connect(logView, &LogView::linkActivated, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });
    connect(settingsButton, &QToolButton::clicked, this, &MainWindow::openSettings);
    userNameEdit->installEventFilter(this);

    start();
}

MainWindow::~MainWindow() {
    stopRuns();
    blog_.runner.reset();
    album_.runner.reset();
}

QString MainWindow::backupDir() const {
    return settings_.backupFolder.isEmpty() ? appDir_ : settings_.backupFolder;
}

void MainWindow::start() {
    const LoadedSettings loaded = windowSettings_.load();
    settings_ = loaded.settings;
    setWindowTitle(caption());
    const QString home = settings_.makerPage + QStringLiteral("?key=Korvelin");
    makerLink->setText(words::makerLink(home, settings_.makerPage));
    fillNotes(loaded.errors + loaded.warnings);
    visitMakerPage();
}

void MainWindow::fillNotes(const QStringList& settingsProblems) {
    logView->clear();
    userNameEdit->clear();
    for (const QString& note : words::startNotes(settings_.feedbackPage)) addLine(note);
    // A refused value keeps its default; say so rather than run with a surprise.
    for (const QString& problem : settingsProblems) addLine(u'>' + problem);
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

void MainWindow::addLine(const QString& line, const QList<LogLink>& links) {
    // A value from a settings file or a name typed stays on its line, control characters shown.
    logView->appendLine(escapedControls(line), links);
}

// The Backup and Album commands: do nothing while the command's run goes or the field is empty,
// refuse an entry that names no blog, disable the command's button and run the blogs on a
// runner. The field's blogs, one or many, run as the command line runs them.
void MainWindow::startRun(RunSlot& slot) {
    if (slot.busy) return;
    auto entries = fieldEntries(userNameEdit->text());
    if (!entries) {
        addLine(entries.error().reason());
        return;
    }
    if (entries->isEmpty()) return;
    const bool backup = slot.kind == BlogsRun::Kind::Backup;
    const QString kind = backup ? words::backupButton() : words::albumButton();
    const QString dir = backupDir();
    slot.runner.reset();  // the previous run has ended; its thread is done or nearly so
    slot.job.reset();
    slot.busy = true;
    slot.button->setEnabled(false);
    slot.bar->begin();
    logView->showFooter(slot.bar, true);
    WindowSink::Handlers handlers;
    handlers.notice = [this, dir](const QString& line) {
        // The closing line's files and folders open with a click.
        const QString shown = escapedControls(line);
        logView->appendLine(shown, closingLinks(shown, dir));
    };
    handlers.taskLine = [this](const QString& line) { addLine(line); };
    handlers.table = [this](const QList<QStringList>& rows) { logView->appendTable(rows); };
    handlers.progress = [this, &slot, kind](const RunProgress& p) {
        slot.progress =
            words::progressCaption(kind, p.done, p.found, p.walking, p.failed, p.pausing);
        slot.bar->report(p);
        updateCaption();
    };
    handlers.blogs = [&slot](int ended, int total) { slot.bar->setBlogs(ended, total); };
    handlers.finished = [this, &slot] {
        slot.busy = false;
        slot.progress.clear();
        slot.bar->end();
        logView->showFooter(slot.bar, false);
        slot.button->setEnabled(true);
        updateCaption();
    };
    slot.sink = std::make_unique<WindowSink>(this, std::move(handlers));
    slot.job =
        std::make_unique<BlogsJob>(slot.kind, dir, settings_, std::move(*entries), *slot.sink);
    slot.runner = std::make_unique<BackgroundThread>([job = slot.job.get()] { job->execute(); });
}

void MainWindow::startBackup() {
    startRun(blog_);
}

void MainWindow::startAlbum() {
    startRun(album_);
}

void MainWindow::openSettings() {
    // One dialog at a time; its changes count for the runs started after it.
    if (findChild<SettingsDialog*>()) return;
    const Settings shown = settings_;
    auto* dialog = new SettingsDialog(
        shown, appDir_, windowSettings_.file(),
        [this, shown](const Settings& chosen) -> Outcome {
            if (Outcome saved = windowSettings_.save(shown, chosen); !saved) return saved;
            settings_ = windowSettings_.load().settings;
            return Done{};
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != userNameEdit ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QWidget::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QList<QUrl> urls = drop->mimeData()->urls();
    // Text and anything but local files are the field's own business.
    if (urls.isEmpty() ||
        !std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
        return QWidget::eventFilter(watched, event);
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // As addresses, so that a space in a path does not split it.
        QStringList entries = {userNameEdit->text().trimmed()};
        for (const QUrl& url : urls) entries.append(url.toString(QUrl::FullyEncoded));
        entries.removeAll(QString());
        userNameEdit->setText(entries.join(u' '));
    }
    return true;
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
        if (slot->busy) slot->job->stop();
    }
    while (blog_.busy || album_.busy)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
}

}  // namespace korvelin
