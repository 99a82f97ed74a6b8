// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin: the desktop window.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>

#include "About.h"
#include "MainWindow.h"
#include "SettingsHelp.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "util/ProcessMemory.h"

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

QString helpText() {
    const QString text = Text::tr(
        "Usage: korvelin [Qt options]\n"
        "The window of Korvelin: backs up a blog of the blog service, or downloads its\n"
        "default photo album. Type the user name, then press Enter or the 备份 (backup)\n"
        "button; 相册 downloads the album. Several user names or blog addresses,\n"
        "separated by spaces or commas, and list files (an absolute path or a file://\n"
        "address; a blog a line) run as one run of many blogs, which ends with a table\n"
        "of verdicts. A bar along the log shows the progress; the closing line's pages\n"
        "and folders open with a click. The Settings link sets the backup folder,\n"
        "pictures, web archive, WACZ and downloads at once, in korvelin.ini.\n\n"
        "Options:\n"
        "  -h, --help     Print this help and exit.\n"
        "  -V, --version  Print the version and the license, and exit.\n\n"
        "Files: an installed window keeps config.ini, korvelin.ini and a folder per user\n"
        "in $XDG_DATA_HOME/korvelin (~/.local/share/korvelin); a copy unpacked elsewhere\n"
        "keeps them beside the program. BackupFolder moves config.ini and the users'\n"
        "folders elsewhere. Settings: korvelin.ini there, over the user's\n"
        "file $XDG_CONFIG_HOME/korvelin/korvelin.ini (~/.config/korvelin/korvelin.ini),\n"
        "over the built-in defaults.\n");
    return text + u'\n' + korvelin::settingKeysHelp(korvelin::SettingsAudience::Window);
}

// --help and --version answer on stdout instead of opening the window, with or without a
// display; nothing else is read from the command line but Qt's own options.
std::optional<int> answerWithoutWindow(int argc, char** argv) {
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        help = help || argument == "-h" || argument == "--help";
        version = version || argument == "-V" || argument == "--version";
    }
    if (!help && !version) return std::nullopt;
    QCoreApplication app(argc, argv);
    korvelin::loadTranslations();
    const QByteArray text =
        (help ? helpText() : korvelin::versionText(QStringLiteral("korvelin"))).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

// The built-in "Amethyst Kamri" look, compiled into the program.
bool applyStyle(QApplication& app) {
    QFile sheet(QStringLiteral(":/korvelin/amethyst-kamri.qss"));
    if (!sheet.open(QIODevice::ReadOnly)) return false;
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // A style sheet does not reach the links of a rich-text label: they take the palette's.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Link, QColor(0xd9, 0xc2, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xc9, 0xa8, 0xf0));
    app.setPalette(palette);
    // The log's links (the closing line's files) stand on its light background.
    palette.setColor(QPalette::Link, QColor(0x5b, 0x2e, 0x9e));
    app.setPalette(palette, "QPlainTextEdit");
    return true;
}

QFont programFont() {
    const QStringList families = QFontDatabase::families();
    for (const QString& family :
         {QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")})
        if (families.contains(family)) return QFont(family, 8);
    return QFont(QStringLiteral("Sans Serif"), 8);
}

}  // namespace

int main(int argc, char** argv) {
    korvelin::tuneProcess();
    // A file-size limit makes writes fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> status = answerWithoutWindow(argc, argv)) return *status;
    QApplication app(argc, argv);
    // Before any run can start: from here a logout stops the runs instead of killing them.
    korvelin::TerminationSignals stopSignals;
    korvelin::loadTranslations();
    app.setFont(programFont());
    if (!applyStyle(app))
        QMessageBox::critical(nullptr, QStringLiteral("Korvelin"),
                              QStringLiteral("无法应用界面样式 Amethyst Kamri，将使用默认外观。"));
    QCoreApplication::setApplicationName(QStringLiteral("Valdorin作品"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/korvelin/korvelin.png")));

    korvelin::MainWindow window(QCoreApplication::applicationDirPath());
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    // As closing the window: the runs stop and keep what they saved; the status says which
    // signal, as the command line's does.
    const auto stop = [&window](int signal) {
        window.close();
        QCoreApplication::exit(128 + signal);
    };
    QObject::connect(&stopSignals, &korvelin::TerminationSignals::received, &window, stop);
    if (const int early = stopSignals.receivedSignal(); early != 0) return 128 + early;
    return app.exec();
}
