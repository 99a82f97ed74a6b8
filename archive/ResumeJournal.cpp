// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ResumeJournal.h"

#include "util/FieldEscape.h"

namespace korvelin::resume_journal {

// Turns resume points into journal lines and back. Escaping keeps tabs and line ends out of the
// fields, so parse() can cut the bytes at the raw ones and unescape each field afterwards.
QByteArray header() {
    return "# korvelin: resume points stored since config.ini was written, the last one counts\n";
}

QByteArray line(const Point& point) {
    return (escapedField(point.user) + u'\t' + escapedField(point.lastURL) + u'\n').toUtf8();
}

QList<Point> parse(QByteArrayView bytes) {
    QList<Point> points;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) break;  // a last line without its end was cut short: no point
        const QByteArrayView line = bytes.sliced(from, end - from);
        from = end + 1;
        const qsizetype tab = line.indexOf('\t');
        // No tab gives -1 and an empty user gives 0, so both are skipped; "ann" and a tab alone
        // still makes a point, with an empty address.
        if (line.startsWith('#') || tab <= 0) continue;
        points.append({unescapedField(QString::fromUtf8(line.first(tab))),
                       unescapedField(QString::fromUtf8(line.sliced(tab + 1)))});
    }
    return points;
}

}  // namespace korvelin::resume_journal
