// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/UserName.h"

#include "util/OneLine.h"
#include "words/RunLines.h"

namespace korvelin {

QString trimUserName(QStringView typed) {
    qsizetype begin = 0;
    qsizetype end = typed.size();
    while (begin < end && typed[begin].unicode() <= 0x20) ++begin;
    while (end > begin && typed[end - 1].unicode() <= 0x20) --end;
    return typed.mid(begin, end - begin).toString();
}

namespace {

bool isControlOrLineBreak(QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

// How a character is named in a refusal: itself in quotes when it shows, else its code point.
QString characterName(QChar c) {
    if (c == u' ') return words::spaceCharacter();
    if (isControlOrLineBreak(c))
        return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
    return QStringLiteral("“%1”").arg(c);
}

// A character the name cannot hold: it would lead out of the program's folder ("/", "\"),
// break the name's section in config.ini ("[", "]", a line break) or the blog's address (a
// space or other control character, "?" and "#", which end the path).
bool isRefused(QChar c) {
    return c.unicode() <= 0x20 || c == u'/' || c == u'\\' || c == u'[' || c == u']' || c == u'?' ||
           c == u'#' || isControlOrLineBreak(c);
}

}  // namespace

std::optional<QString> refusalOf(QStringView name) {
    // Shown on one line whatever the name holds, its control characters escaped.
    const QString shown = escapedControls(name);
    if (name == u"." || name == u"..") return words::userNameIsDots(shown);
    for (const QChar c : name)
        if (isRefused(c)) return words::userNameRefused(shown, characterName(c));
    return std::nullopt;
}

}  // namespace korvelin
