// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

#include "config/Settings.h"
#include "util/Expected.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvelin {

// The window's options: the backup folder, pictures inside articles, the web archive, WACZ and
// the downloads at once. OK hands the settings with the dialog's values to `save`, which writes
// them to `file` (shown in the dialog); a refused value or a failed save is told in the dialog,
// which stays open.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    using Save = std::function<Outcome(const Settings&)>;

    // `defaultFolder`: where the runs go while no backup folder is set.
    SettingsDialog(const Settings& settings, const QString& defaultFolder, const QString& file,
                   Save save, QWidget* parent = nullptr);

    // The settings in effect with the dialog's values; a refused value fails, saying which.
    Expected<Settings> chosen() const;

    void accept() override;

    QLineEdit* folderEdit;
    QPushButton* browseButton;
    QCheckBox* picturesBox;
    QCheckBox* warcBox;
    QCheckBox* waczBox;
    QSpinBox* jobsBox;
    QLabel* fileLabel;
    QLabel* errorLabel;
    QDialogButtonBox* buttons;

private:
    void browse();
    // WACZ implies the web archive: its box shows so and cannot be unticked meanwhile.
    void showWarcImplied();

    const Settings settings_;
    const QString defaultFolder_;
    const Save save_;
};

}  // namespace korvelin
