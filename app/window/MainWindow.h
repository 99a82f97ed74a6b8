// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "BackgroundThread.h"
#include "BlogsJob.h"
#include "LogView.h"
#include "RunProgressBar.h"
#include "WindowSettings.h"
#include "WindowSink.h"
#include "config/Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvelin {

// The program's one window: the log view, the user-name field, the Backup and Album buttons, the
// maker's link and the settings button. Each press runs the blogs the field names as one run of
// many (BlogsJob), off the window's thread, reporting through a WindowSink: its lines in the log,
// its progress on a bar along the log's lower edge and in the caption.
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
    // Where the runs keep config.ini and the users' folders: BackupFolder, or appDir().
    QString backupDir() const;
    // The korvelin.ini the settings dialog writes.
    QString settingsFile() const { return windowSettings_.file(); }

    LogView* logView;
    QPushButton* backupButton;
    QLineEdit* userNameEdit;
    QLabel* makerLink;
    QPushButton* albumButton;
    QLabel* userNameLabel;
    QToolButton* settingsButton;
    RunProgressBar* backupProgress;
    RunProgressBar* albumProgress;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the user-name field join it as list files.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads the settings, writes the opening notes and makes the start-up visit.
    void start();
    void fillNotes(const QStringList& settingsProblems);
    void visitMakerPage();
    void startBackup();
    void startAlbum();
    void openLink(const QString& link);
    void openSettings();

    void addLine(const QString& line, const QList<LogLink>& links = {});
    void stopRuns();
    void updateCaption();

    QString programDir_;
    QString appDir_;
    WindowSettings windowSettings_;
    Settings settings_;

    // One run of each kind at a time; a slot keeps its job, sink and runner until the next.
    struct RunSlot {
        BlogsRun::Kind kind;
        QPushButton* button;
        RunProgressBar* bar;
        // Destroyed from the last: the runner's thread ends before the job and sink it uses.
        std::unique_ptr<WindowSink> sink;
        std::unique_ptr<BlogsJob> job;
        std::unique_ptr<BackgroundThread> runner;
        bool busy = false;
        QString progress;  // for the caption
    };
    void startRun(RunSlot& slot);

    RunSlot blog_{BlogsRun::Kind::Backup};
    RunSlot album_{BlogsRun::Kind::Album};
};

}  // namespace korvelin
