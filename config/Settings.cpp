#include "config/Settings.h"

#include "config/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace korvelin {

Settings Settings::load(const QString& dir) {
    Settings s;
    QFile file(QDir(dir).filePath(fileName()));
    if (!file.open(QIODevice::ReadOnly)) return s;
    const QString text = QString::fromUtf8(file.readAll());
    const auto section = QStringLiteral("Korvelin");
    auto text_of = [&](const char* key, QString& target) {
        QString v = ini::valueIn(text, section, QString::fromLatin1(key));
        if (!v.isEmpty()) target = v;
    };
    text_of("BlogHost", s.blogHost);
    text_of("PhotoHost", s.photoHost);
    text_of("MakerPage", s.makerPage);
    text_of("FeedbackPage", s.feedbackPage);
    bool ok = false;
    int jobs = ini::valueIn(text, section, u"Jobs").toInt(&ok);
    if (ok) s.jobs = jobs;
    double timeout = ini::valueIn(text, section, u"Timeout").toDouble(&ok);
    if (ok) s.timeoutSeconds = timeout;
    s.normalize();
    return s;
}

void Settings::normalize() {
    jobs = std::clamp(jobs, kMinJobs, kMaxJobs);
    if (!(timeoutSeconds > 0)) timeoutSeconds = 30;
    for (QString* host : {&blogHost, &photoHost})
        while (host->endsWith(u'/')) host->chop(1);
}

}  // namespace korvelin
