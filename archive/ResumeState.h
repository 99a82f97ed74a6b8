// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "archive/BackupFolder.h"
#include "util/Expected.h"

namespace korvelin {

// The per-user resume point in config.ini: section [user], key lastURL.
class ResumeState {
public:
    explicit ResumeState(const BackupFolder& folder);

    const QString& path() const { return path_; }
    // Empty when the file, the section or the key is missing.
    Expected<QString> read() const;
    // Whether the file holds the user's section: a backup of the user has started since the
    // file was made. Without it the next backup is a full one.
    Expected<bool> hasSection() const;
    Outcome write(const QString& lastURL) const;

private:
    QString path_;
    QString userName_;
};

}  // namespace korvelin
