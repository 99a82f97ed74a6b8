// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetTable.h"

#include <algorithm>

namespace korvelin {

namespace {

// East Asian Wide and Fullwidth, in the blocks names and these words use.
bool isWide(char32_t c) {
    // The gaps between the ranges count as narrow: U+4E2D falls in 0x4E00 to 0x9FFF and takes two
    // columns, while U+303F, between 0x303E and 0x3041, takes one.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Counts columns, not characters: two CJK characters fill four columns, so a width of 6 adds two
// spaces. Text already wider than the column comes back whole.
QString padRight(const QString& text, qsizetype width) {
    return text + QString(std::max<qsizetype>(0, width - displayWidth(text)), u' ');
}

QString padLeft(const QString& text, qsizetype width) {
    return QString(std::max<qsizetype>(0, width - displayWidth(text)), u' ') + text;
}

}  // namespace

qsizetype displayWidth(QStringView text) {
    qsizetype width = 0;
    // Going through UCS-4 joins surrogate pairs, so a character above U+FFFF is measured once and
    // not as two halves.
    for (const char32_t c : text.toUcs4()) width += isWide(c) ? 2 : 1;
    return width;
}

QList<QStringList> fleetTableCells(const Fleet& fleet, const FleetTableWords& words) {
    QList<QStringList> rows = {{words.user, words.saved, words.failed, words.verdict}};
    for (qsizetype i = 0; i < fleet.blogs().size(); ++i) {
        // Row i of rows() belongs to blog i of blogs(); the two lists are read in step.
        const BlogRow& blog = fleet.rows()[size_t(i)];
        const bool ran = blog.verdict != BlogVerdict::NotStarted;
        rows.append({fleet.blogs()[i].user, ran ? QString::number(blog.saved) : QStringLiteral("-"),
                     ran ? QString::number(blog.failed) : QStringLiteral("-"),
                     words.verdictWord(blog.verdict)});
    }
    return rows;
}

QStringList fleetTable(const Fleet& fleet, const FleetTableWords& words) {
    const QList<QStringList> cells = fleetTableCells(fleet, words);
    // A long name overflows its column rather than widen every row.
    qsizetype width = 0;
    // The header is measured too, so a list of short names still leaves room for its word.
    for (const QStringList& row : cells) width = std::max(width, displayWidth(row[0]));
    // With a name of 50 columns the width stays 40, and that row alone has its counts pushed 10
    // columns to the right.
    width = std::min<qsizetype>(width, 40);
    QStringList table;
    for (const QStringList& row : cells)
        table.append(
            QStringLiteral("%1  %2  %3  %4")
                .arg(padRight(row[0], width), padLeft(row[1], 6), padLeft(row[2], 6), row[3]));
    return table;
}

}  // namespace korvelin
