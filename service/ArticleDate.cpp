// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ArticleDate.h"

#include <QDate>
#include <QTime>

#include "service/Extract.h"

namespace korvelin::extract {

namespace {

// Longer than any date with its time: what the line holds past this is not a date.
constexpr qsizetype kMaxDateText = 64;

}  // namespace

bool isArticleDate(QStringView text) {
    // "yyyy-M-d", then " h:mm" and ":ss" if there: read by hand, as every article and every row
    // of the contents page asks.
    if (text.size() > kMaxDateText) return false;
    qsizetype at = 0;
    // A number of `least` to `most` digits, or -1.
    const auto number = [&](int least, int most) {
        int value = 0;
        int digits = 0;
        while (digits < most && at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + (text[at].unicode() - u'0');
            ++at;
            ++digits;
        }
        return digits >= least ? value : -1;
    };
    const auto mark = [&](char16_t c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    const int year = number(4, 4);
    if (year < 0 || !mark(u'-')) return false;
    const int month = number(1, 2);
    if (month < 0 || !mark(u'-')) return false;
    const int day = number(1, 2);
    if (day < 0 || !QDate(year, month, day).isValid()) return false;
    if (at == text.size()) return true;
    if (!mark(u' ')) return false;
    const int hour = number(1, 2);
    if (hour < 0 || !mark(u':')) return false;
    const int minute = number(2, 2);
    if (minute < 0) return false;
    int second = 0;
    if (mark(u':') && (second = number(2, 2)) < 0) return false;
    return at == text.size() && QTime(hour, minute, second).isValid();
}

QString articleDate(QStringView body) {
    if (!body.startsWith(kBodyStart)) return {};
    const qsizetype tagEnd = body.indexOf(u'>');
    if (tagEnd < 0) return {};
    QStringView rest = body.mid(tagEnd + 1).trimmed();
    if (!rest.startsWith(kDateMarker)) return {};
    rest = rest.mid(kDateMarker.size(), kMaxDateText + 6);  // "</div>" within reach
    const qsizetype end = rest.indexOf(u"</div>");
    if (end < 0) return {};
    const QStringView date = rest.left(end).trimmed();
    return isArticleDate(date) ? date.toString() : QString();
}

}  // namespace korvelin::extract
