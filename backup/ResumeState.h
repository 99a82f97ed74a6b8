#pragma once

#include <QString>

#include "util/Expected.h"

namespace korvelin {

// The per-user resume point in {appDir}/config.ini: section [user], key lastURL.
class ResumeState {
public:
    explicit ResumeState(const QString& appDir);

    const QString& path() const { return path_; }
    // Empty when the file, the section or the key is missing.
    Expected<QString> read(const QString& userName) const;
    Outcome write(const QString& userName, const QString& lastURL) const;

private:
    QString path_;
};

}  // namespace korvelin
