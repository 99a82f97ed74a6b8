#include "backup/IndexPage.h"

#include <sys/file.h>

#include <algorithm>

namespace korvelin {

namespace {

// The locale's long time format without its time-zone field: the desktop's "long time" is
// hours, minutes and seconds (CLDR's long format adds the zone, which a dated heading omits).
QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') out += c;
    }
    return out.simplified();
}

}  // namespace

QString IndexPage::startTimeText(const QDateTime& start, const QLocale& locale) {
    QString text = locale.toString(start.date(), QLocale::ShortFormat);
    if (start.time() != QTime(0, 0))
        text += u' ' + locale.toString(start.time(), longTimeFormat(locale));
    return text;
}

QByteArray IndexPage::head(const QString& userName, const QString& startTime) {
    const QByteArray user = userName.toUtf8();
    return "<html>\r\n"
           "<head>\r\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
           "<title>" +
           user +
           "的博客</title>\r\n"
           "<style type=\"text/css\">\r\n"
           "body{font-size: 12pt;}\r\n"
           "a{color: #000000;text-decoration : none;font-size: 10pt;}\r\n"
           "a:hover {color: red;text-decoration : underline;}\r\n"
           "</style>\r\n"
           "</head>\r\n"
           "<body>\r\n"
           "<h2>" +
           user + "的博客<h4>[备份时间：" + startTime.toUtf8() +
           "]</h4></h2>\r\n"
           "<table>\r\n";
}

QByteArray IndexPage::rows(std::span<const blogLink> sortedLinks) {
    QByteArray out;
    for (const blogLink& link : sortedLinks) {
        // The title is the service's inert <title> text; here markup is live, so "<" cannot
        // open a tag. Character references the service wrote stay, to show as they did there.
        const QByteArray title = link.title.toUtf8().replace('<', "&lt;");
        out += "<tr><td><a href=\"" + link.webURL.toUtf8() +
               "\" target=_blank>[原网页]</a></td><td><a href=\"" + link.localURL.toUtf8() + title +
               "</a></td></tr>\r\n";
    }
    return out;
}

QByteArray IndexPage::foot() {
    return "</table>\r\n</body>\r\n</html>";
}

Outcome IndexPage::Open(const QString& path, const QString& userName, const QString& startTime) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return Failure{QStringLiteral("%1: %2").arg(path, file_.errorString())};
    // Other programs that honour locks cannot write into the middle of this run's document.
    if (flock(file_.handle(), LOCK_EX | LOCK_NB) != 0) {
        file_.close();
        return Failure{QStringLiteral("%1: in use by another program").arg(path)};
    }
    return write(head(userName, startTime));
}

Outcome IndexPage::Finish(std::vector<blogLink>& linkTable) {
    std::stable_sort(linkTable.begin(), linkTable.end(),
                     [](const blogLink& a, const blogLink& b) { return a.id < b.id; });
    Outcome written = WriteRows(linkTable);
    Outcome closed = Close();
    return written ? closed : written;
}

Outcome IndexPage::WriteRows(std::span<const blogLink> sortedLinks) {
    if (!file_.isOpen()) return Failure{QStringLiteral("%1: not open").arg(file_.fileName())};
    // A slice at a time: 100,000 rows at once would be tens of megabytes more.
    constexpr size_t kSlice = 512;
    for (size_t at = 0; at < sortedLinks.size(); at += kSlice)
        if (auto written =
                write(rows(sortedLinks.subspan(at, std::min(kSlice, sortedLinks.size() - at))));
            !written)
            return written;
    return Done{};
}

Outcome IndexPage::Close() {
    if (!file_.isOpen()) return Failure{QStringLiteral("%1: not open").arg(file_.fileName())};
    Outcome written = write(foot());
    file_.close();
    return written;
}

Outcome IndexPage::write(const QByteArray& bytes) {
    if (file_.write(bytes) != bytes.size())
        return Failure{QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString())};
    return Done{};
}

}  // namespace korvelin
