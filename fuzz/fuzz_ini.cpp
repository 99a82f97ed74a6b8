// INI round trip: what withValue writes, valueIn reads back; other sections keep their values.
#include <QStringList>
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvelin::ini;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // input = text \x01 section \x01 key \x01 value
    const QStringList parts = input.split(QChar(1));
    if (parts.size() != 4) return 0;
    const QString text = parts[0];
    const QString section = name(parts[1]);
    const QString key = name(parts[2]);
    QString value = parts[3];
    value.remove(u'\r').remove(u'\n');
    value = value.trimmed().left(kMaxValueLength);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return 0;  // quoted values read back unquoted, by design

    const QString written = withValue(text, section, key, value);
    if (valueIn(written, section, key) != value) std::abort();
    const QString other = section + QStringLiteral("Other");
    if (valueIn(written, other, key) != valueIn(text, other, key)) std::abort();
    if (valueIn(withValue(written, section, key, value), section, key) != value) std::abort();
    return 0;
}
