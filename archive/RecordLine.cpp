// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/RecordLine.h"

#include "util/FieldEscape.h"
#include "util/LineBlocks.h"
#include "util/Lines.h"

namespace korvelin::record {

namespace {

QString escaped(const QString& field) {
    return escapedField(field);
}

QString unescaped(QStringView field) {
    return unescapedField(field);
}

}  // namespace

// Splits at the first three tabs only, so "a, b, c, d, e" with tabs for the commas gives four
// fields, the title being "d", a tab and "e". An empty line still counts one empty field; fields
// not reached stay empty.
Fields fieldsOf(QByteArrayView line) {
    Fields f;
    QByteArrayView* field[] = {&f.at, &f.address, &f.fileName, &f.title};
    qsizetype from = 0;
    while (f.count < 4) {
        const qsizetype tab = line.indexOf('\t', from);
        // The title is the rest of the line; older versions wrote three fields.
        const qsizetype end = tab < 0 || f.count == 3 ? line.size() : tab;
        *field[f.count++] = line.sliced(from, end - from);
        if (end == line.size()) break;
        from = end + 1;
    }
    return f;
}

QString text(QByteArrayView field) {
    return unescaped(QString::fromUtf8(field));
}

// Lines starting with "#", date lines among them, list no article.
QString pathOf(QByteArrayView line) {
    if (line.isEmpty() || line.startsWith('#')) return {};
    const Fields f = fieldsOf(line);
    if (f.count < 2 || f.address.isEmpty()) return {};
    return ArticleEntry::keyOf(text(f.address));
}

bool hasPage(QByteArrayView line) {
    const Fields f = fieldsOf(line);
    return f.count >= 3 && !f.fileName.isEmpty();
}

// Checks nothing itself: a missing field reads as empty text and an unreadable time as an invalid
// date. Callers test pathOf() and hasPage() first, as PageJournal::forEach() does.
ArticleEntry entryOf(QByteArrayView line) {
    const Fields f = fieldsOf(line);
    ArticleEntry entry = ArticleEntry::at(text(f.address));
    entry.fileName = text(f.fileName);
    if (f.count > 3) entry.title = text(f.title);
    entry.savedAt = QDateTime::fromString(QString::fromLatin1(f.at), Qt::ISODate);
    return entry;
}

QByteArray lineOf(const ArticleEntry& entry) {
    // A local time would be written without its offset and read back differently in another time
    // zone. With the offset fixed, ten o'clock at two hours ahead of UTC ends in "10:00:00+02:00".
    const QDateTime at = entry.savedAt.toOffsetFromUtc(entry.savedAt.offsetFromUtc());
    QByteArray line = (at.toString(Qt::ISODate) + u'\t' + escaped(entry.address) + u'\t' +
                       escaped(entry.fileName) + u'\t' + escaped(entry.title) + u'\n')
                          .toUtf8();
    if (!entry.date.isEmpty()) {
        line += kDateLineStart;
        line += escaped(entry.date).toUtf8() + '\n';
    }
    return line;
}

QString dateOf(QByteArrayView line) {
    if (!line.startsWith(kDateLineStart)) return {};
    return text(line.sliced(kDateLineStart.size()));
}

Outcome readLines(int fd, const LineReader& each,
                  const std::function<void(qint64 number)>& onLong) {
    qint64 number = 0;
    // Shared by both places that find an overlong line, so each such line is counted once and the
    // numbers of later ones stay right.
    auto tooLong = [&](qint64) {
        ++number;
        if (onLong) onLong(number);
    };
    const auto eachPiece = [&](QByteArrayView piece, qint64 offset) {
        return forEachLine(piece, [&](QByteArrayView line, qsizetype start) {
            // Dropped before the length is measured, so a CRLF line end does not push a line over
            // the bound.
            if (line.endsWith('\r')) line.chop(1);
            if (line.size() > kMaxLineBytes) {
                tooLong(offset + start);
                // An overlong line does not stop the reading; only each() returning false does.
                return true;
            }
            ++number;
            // The start within the piece is added to the piece's own offset, giving the place in
            // the file.
            return each(line, offset + start);
        });
    };
    return readLineBlocks(fd, eachPiece, "\n", qsizetype(1) << 20, {kMaxLineBytes, tooLong, false});
}

}  // namespace korvelin::record
