// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/SettingsTable.h"

namespace korvelin {

namespace {

// Builds the settings form and turns what it shows back into a Settings. The constructor fills the
// widgets from the settings it is given; OK goes through accept(), where chosen() lays the
// widgets' values over a copy of those settings and save_ receives the result. The WACZ and WARC
// boxes are tied by showWarcImplied(), and chosen() relies on the WARC box being disabled to tell
// an implied tick from one the user made.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

// The key must be one the settings table has: the assertion checks that in debug builds only, and
// the row is dereferenced either way.
const SettingRow& rowOf(const char* key) {
    const SettingRow* row = settingRow(QString::fromLatin1(key));
    Q_ASSERT(row);
    return *row;
}

}  // namespace

SettingsDialog::SettingsDialog(const Settings& settings, const QString& defaultFolder,
                               const QString& file, Save save, QWidget* parent)
    : QDialog(parent), settings_(settings), defaultFolder_(defaultFolder), save_(std::move(save)) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(Text::tr("Settings"));

    folderEdit = new QLineEdit(settings.backupFolder, this);
    folderEdit->setObjectName(QStringLiteral("folderEdit"));
    // An empty field means the default folder, so that folder shows through as the placeholder and
    // is never stored as a chosen value.
    folderEdit->setPlaceholderText(defaultFolder);
    folderEdit->setToolTip(Text::tr("Empty: %1").arg(defaultFolder));
    folderEdit->setMinimumWidth(260);
    browseButton = new QPushButton(Text::tr("Choose…"), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browseButton);

    picturesBox = new QCheckBox(Text::tr("Keep the pictures inside articles"), this);
    picturesBox->setObjectName(QStringLiteral("picturesBox"));
    picturesBox->setChecked(settings.articlePictures);
    warcBox = new QCheckBox(Text::tr("Keep a web archive of every run (WARC)"), this);
    warcBox->setObjectName(QStringLiteral("warcBox"));
    warcBox->setChecked(settings.warc);
    waczBox = new QCheckBox(Text::tr("Package it as a WACZ file as well"), this);
    waczBox->setObjectName(QStringLiteral("waczBox"));
    waczBox->setChecked(settings.wacz);

    const SettingRow& jobs = rowOf("Jobs");
    jobsBox = new QSpinBox(this);
    jobsBox->setObjectName(QStringLiteral("jobsBox"));
    // The range comes before the value, because setValue() clamps to the range in force and a spin
    // box starts with 0 to 99.
    jobsBox->setRange(int(jobs.min), int(jobs.max));
    jobsBox->setValue(settings.jobs);

    fileLabel = new QLabel(Text::tr("Settings file: %1").arg(QDir::toNativeSeparators(file)), this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLabel->setWordWrap(true);
    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    errorLabel->hide();

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));

    auto* form = new QFormLayout;
    form->addRow(Text::tr("Backup folder:"), folderRow);
    form->addRow(QString(), picturesBox);
    form->addRow(QString(), warcBox);
    form->addRow(QString(), waczBox);
    form->addRow(Text::tr("Downloads at once:"), jobsBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fileLabel);
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);
    // Keeps the dialog at its size hint, so that it grows to make room when errorLabel is shown
    // after a failed OK.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(browseButton, &QPushButton::clicked, this, &SettingsDialog::browse);
    connect(waczBox, &QCheckBox::toggled, this, &SettingsDialog::showWarcImplied);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    // waczBox was ticked before its signal was connected, so the WARC box is brought into line
    // here once by hand.
    showWarcImplied();
}

void SettingsDialog::showWarcImplied() {
    const bool implied = waczBox->isChecked();
    warcBox->setEnabled(!implied);
    // The box shows the archive that WACZ brings; its own value comes back once WACZ is off.
    const QSignalBlocker quiet(warcBox);
    warcBox->setChecked(implied || settings_.warc);
}

void SettingsDialog::browse() {
    const QString current = folderEdit->text().trimmed();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, Text::tr("Backup folder"), current.isEmpty() ? defaultFolder_ : current);
    // A cancelled folder dialog returns an empty string, which must not wipe what the field holds.
    if (!chosen.isEmpty()) folderEdit->setText(chosen);
}

Expected<Settings> SettingsDialog::chosen() const {
    // Starts from the settings the dialog was opened with, so options that have no widget here
    // pass through unchanged.
    Settings settings = settings_;
    QString folder = folderEdit->text().trimmed();
    // No shell expands the tilde in a typed path. mid(1) drops it and keeps the slash: with a home
    // of /home/user, "~/blogs" becomes "/home/user/blogs". A form such as "~other/blogs" is left
    // as typed.
    if (folder == u"~" || folder.startsWith(u"~/")) folder = QDir::homePath() + folder.mid(1);
    if (!folder.isEmpty()) folder = QDir::cleanPath(folder);
    // The folder is free text and can be refused, unlike the boxes and the range-bound number, so
    // it goes through assign() and its failure ends the function before a Settings is returned.
    if (Outcome set = assign(rowOf("BackupFolder"), folder, settings); !set)
        return Failure{Text::tr("Backup folder: %1").arg(set.error().reason())};
    settings.articlePictures = picturesBox->isChecked();
    // Ticked only as WACZ implies it, the archive keeps its own value.
    if (warcBox->isEnabled()) settings.warc = warcBox->isChecked();
    settings.wacz = waczBox->isChecked();
    settings.jobs = jobsBox->value();
    return settings;
}

void SettingsDialog::accept() {
    auto settings = chosen();
    // save_ runs only when chosen() succeeded; otherwise its error takes the place of the save's,
    // and both reach errorLabel the same way.
    Outcome saved = settings ? save_(*settings) : Outcome(settings.error());
    if (!saved) {
        errorLabel->setText(saved.error().reason());
        errorLabel->show();
        return;
    }
    QDialog::accept();
}

}  // namespace korvelin
