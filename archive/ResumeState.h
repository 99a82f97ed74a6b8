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
    Outcome write(const QString& lastURL) const;

private:
    QString path_;
    QString userName_;
};

}  // namespace korvelin
