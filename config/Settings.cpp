#include "config/Settings.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "config/IniFile.h"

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
    int retries = ini::valueIn(text, section, u"Retries").toInt(&ok);
    if (ok) s.retries = retries;
    double delay = ini::valueIn(text, section, u"RetryDelay").toDouble(&ok);
    if (ok) s.retryDelaySeconds = delay;
    double cap = ini::valueIn(text, section, u"RetryAfterCap").toDouble(&ok);
    if (ok) s.retryAfterCapSeconds = cap;
    double refusal = ini::valueIn(text, section, u"RefusalTimeout").toDouble(&ok);
    if (ok) s.refusalTimeoutSeconds = refusal;
    int lookahead = ini::valueIn(text, section, u"ListLookahead").toInt(&ok);
    if (ok) s.listLookahead = lookahead;
    int maxPages = ini::valueIn(text, section, u"MaxListPages").toInt(&ok);
    if (ok) s.maxListPages = maxPages;
    s.normalize();
    return s;
}

void Settings::normalize() {
    jobs = std::clamp(jobs, kMinJobs, kMaxJobs);
    if (!(timeoutSeconds > 0)) timeoutSeconds = 30;
    retries = std::clamp(retries, 0, 20);
    retryDelaySeconds = std::clamp(retryDelaySeconds, 0.0, 60.0);
    retryAfterCapSeconds = std::clamp(retryAfterCapSeconds, 0.0, 60.0);
    if (!(refusalTimeoutSeconds > 0)) refusalTimeoutSeconds = 600;
    refusalTimeoutSeconds = std::clamp(refusalTimeoutSeconds, 1.0, 7 * 24 * 3600.0);
    listLookahead = std::clamp(listLookahead, 1, kMaxLookahead);
    maxListPages = std::clamp(maxListPages, 1, kMaxListPagesLimit);
    for (QString* host : {&blogHost, &photoHost})
        while (host->endsWith(u'/')) host->chop(1);
}

}  // namespace korvelin
