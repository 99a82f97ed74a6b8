// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ArticleDate.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "service/Extract.h"

namespace korvelin::extract {

namespace {

// Longer than any date with its time: what the line holds past this is not a date.
constexpr qsizetype kMaxDateText = 64;

}  // namespace

bool isArticleDate(QStringView text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"
                       "(?: ([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?")));
    if (text.size() > kMaxDateText) return false;
    const auto m = pattern.match(text.toString());
    if (!m.hasMatch()) return false;
    const auto number = [&m](int i) { return m.capturedView(i).toInt(); };
    if (!QDate(number(1), number(2), number(3)).isValid()) return false;
    return m.capturedView(4).isEmpty() || QTime(number(4), number(5), number(6)).isValid();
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
