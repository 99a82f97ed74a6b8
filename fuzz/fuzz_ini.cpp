// SPDX-License-Identifier: GPL-3.0-or-later
// INI round trip on a file's bytes: what withValueInBytes writes, valueInBytes reads back; other
// sections keep their values; a second write changes nothing; and outside the one line a write
// replaces, every byte of the file is kept.
#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdlib>

#include "config/IniFile.h"

namespace {
// A name of letters only, taken from the input, so it is a valid section or key name.
QString name(QStringView raw) {
    QString out;
    for (QChar c : raw)
        if (c.isLetterOrNumber()) out += c;
    return out.isEmpty() ? QStringLiteral("x") : out.left(20);
}

void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvelin::ini;
    // input = file \x01 section \x01 key \x01 value; the file may hold \x01 bytes itself.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<qsizetype> cuts;
    for (qsizetype at = input.size();
         cuts.size() < 3 && (at = input.lastIndexOf('\1', at - 1)) >= 0;)
        cuts.prepend(at);
    if (cuts.size() != 3) return 0;
    const QByteArray file = input.left(cuts[0]);
    const QString section = name(QString::fromUtf8(input.mid(cuts[0] + 1, cuts[1] - cuts[0] - 1)));
    const QString key = name(QString::fromUtf8(input.mid(cuts[1] + 1, cuts[2] - cuts[1] - 1)));
    QString value = QString::fromUtf8(input.mid(cuts[2] + 1));
    value.remove(u'\r').remove(u'\n');
    value = value.trimmed().left(kMaxValueLength);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return 0;  // quoted values read back unquoted, by design

    const QByteArray written = withValueInBytes(file, section, key, value);
    check(valueInBytes(written, section, key) == value);
    const QString other = section + QStringLiteral("Other");
    check(valueInBytes(written, other, key) == valueInBytes(file, other, key));
    check(withValueInBytes(written, section, key, value) == written);

    // What the write took out of the file lies within one line: no line feed in a file of
    // byte-sized units (in UTF-16 a 0x0A byte can be half of another character).
    if (!file.startsWith("\xFF\xFE")) {
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(file.size(), written.size());
        while (prefix < shorter && file[prefix] == written[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               file[file.size() - 1 - suffix] == written[written.size() - 1 - suffix])
            ++suffix;
        check(!file.mid(prefix, file.size() - prefix - suffix).contains('\n'));
    }
    return 0;
}
