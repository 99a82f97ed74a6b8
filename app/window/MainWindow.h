// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "BackgroundThread.h"
#include "WindowSink.h"
#include "config/Settings.h"
#include "run/Run.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvelin {

// The program's one window: the log view, the user-name field, the Backup and Album buttons and
// the maker's link. Runs work off the window's thread and report through a WindowSink.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static QString caption() {
        return QStringLiteral("Korvelin V" KORVELIN_VERSION " By Valdorin");
    }

    // programDir: the folder of the program file. korvelin.ini and the runs' files live there,
    // unless the program is installed (then: the user's data folder, appDir()); idhttp.txt,
    // which turns the start-up visit off, in either.
    explicit MainWindow(const QString& programDir, QWidget* parent = nullptr);
    ~MainWindow() override;

    const QString& appDir() const { return appDir_; }
    const Settings& settings() const { return settings_; }

    QPlainTextEdit* logView;
    QPushButton* backupButton;
    QLineEdit* userNameEdit;
    QLabel* makerLink;
    QPushButton* albumButton;
    QLabel* userNameLabel;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillNotes();
    void visitMakerPage();
    void startBackup();
    void startAlbum();
    void openLink(const QString& link);

    void addLine(const QString& line);
    void stopRuns();
    void showProgress(const QString& kind, const RunProgress& p);
    void updateCaption();

    QString programDir_;
    QString appDir_;
    Settings settings_;

    // One run of each kind at a time; a slot keeps its run, sink and runner until the next.
    struct RunSlot {
        std::unique_ptr<WindowSink> sink;
        std::unique_ptr<Run> run;
        std::unique_ptr<BackgroundThread> runner;
        bool busy = false;
        QString progress;
    };
    using MakeRun = std::function<std::unique_ptr<Run>(const QString& user, RunSink& sink)>;
    void startRun(RunSlot& slot, QPushButton* button, const QString& kind, const MakeRun& make);

    RunSlot blog_;
    RunSlot album_;
};

}  // namespace korvelin
