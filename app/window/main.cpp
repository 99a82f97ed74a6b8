// korvelin: the desktop window.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <csignal>

#include "MainWindow.h"

namespace {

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
    // A file-size limit makes writes fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    app.setFont(programFont());
    if (!applyStyle(app))
        QMessageBox::critical(nullptr, QStringLiteral("Korvelin"),
                              QStringLiteral("无法应用界面样式 Amethyst Kamri，将使用默认外观。"));
    QCoreApplication::setApplicationName(QStringLiteral("Valdorin作品"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/korvelin/korvelin.png")));

    korvelin::MainWindow Form1(QCoreApplication::applicationDirPath());
    const QRect screen = Form1.screen()->availableGeometry();
    Form1.move(screen.center() - Form1.rect().center());
    Form1.show();
    return app.exec();
}
