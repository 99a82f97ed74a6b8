// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

#include "config/IniEncoding.h"
#include "util/Durable.h"
#include "util/FileLock.h"
#include "util/RegularFile.h"
#include "util/WriteAll.h"

namespace korvelin::ini {

namespace {

std::optional<QStringView> sectionName(QStringView line) {
    line = line.trimmed();
    if (!line.startsWith(u'[')) return std::nullopt;
    qsizetype close = line.indexOf(u']');
    if (close < 0) return std::nullopt;
    return line.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QStringView key;
    QStringView value;
};

std::optional<KeyLine> keyLine(QStringView line) {
    qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return KeyLine{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}

bool isComment(QStringView line) {
    line = line.trimmed();
    return line.startsWith(u';') || line.startsWith(u'#');
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QStringView unquoted(QStringView value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// Where a section sits: the index of its header line and one past its last line.
struct SectionSpan {
    qsizetype header;
    qsizetype end;
};

std::optional<SectionSpan> findSection(const QList<RawLine>& lines, QStringView section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (!name || !sameName(*name, section)) continue;
        qsizetype j = i + 1;
        while (j < lines.size() && !sectionName(lines[j].text)) ++j;
        return SectionSpan{i, j};
    }
    return std::nullopt;
}

QString valueOf(const EncodedText& file, QStringView section, QStringView key) {
    const QList<RawLine>& lines = file.lines();
    auto span = findSection(lines, section);
    if (!span) return {};
    for (qsizetype i = span->header + 1; i < span->end; ++i) {
        auto kv = keyLine(lines[i].text);
        if (kv && sameName(kv->key, key))
            return unquoted(kv->value).left(kMaxValueLength).toString();
    }
    return {};
}

// Splices the new key line into the file's bytes; nothing else changes.
QByteArray withValueIn(const EncodedText& file, QStringView section, QStringView key,
                       QStringView value) {
    const QList<RawLine>& lines = file.lines();
    const QByteArray& bytes = file.bytes();
    const QByteArray eol = file.lineEnd();
    const QByteArray entry = file.encode(key.toString() + u'=' + value.toString());

    auto span = findSection(lines, section);
    if (!span) {
        return bytes + file.closingBytes() + file.encode(u'[' + section.toString() + u']') + eol +
               entry + eol;
    }
    for (qsizetype i = span->header + 1; i < span->end; ++i) {
        auto kv = keyLine(lines[i].text);
        if (!kv || !sameName(kv->key, key)) continue;
        return bytes.left(lines[i].begin) + entry + bytes.mid(lines[i].contentEnd);
    }
    // New key: after the section's last non-blank line, so blank separators stay below it.
    qsizetype last = span->end - 1;
    while (last > span->header && lines[last].text.trimmed().isEmpty()) --last;
    const RawLine& after = lines[last];
    const QByteArray closing = after.terminated ? QByteArray() : file.closingBytes();
    return bytes.left(after.end) + closing + entry + eol + bytes.mid(after.end);
}

}  // namespace

QString valueIn(QStringView text, QStringView section, QStringView key) {
    return valueOf(EncodedText::fromText(text), section, key);
}

QString withValue(QStringView text, QStringView section, QStringView key, QStringView value) {
    return EncodedText::toText(withValueIn(EncodedText::fromText(text), section, key, value));
}

bool hasSection(QStringView text, QStringView section) {
    const EncodedText file = EncodedText::fromText(text);
    return findSection(file.lines(), section).has_value();
}

QList<Entry> entriesIn(QStringView text, QStringView section) {
    const EncodedText file = EncodedText::fromText(text);
    const QList<RawLine>& lines = file.lines();
    QList<Entry> entries;
    auto span = findSection(lines, section);
    if (!span) return entries;
    for (qsizetype i = span->header + 1; i < span->end; ++i) {
        if (isComment(lines[i].text)) continue;
        if (auto kv = keyLine(lines[i].text))
            entries.append({kv->key.toString(), unquoted(kv->value).toString(), int(i + 1)});
    }
    return entries;
}

QString decode(QByteArray bytes) {
    return EncodedText(std::move(bytes)).text();
}

QString valueInBytes(QByteArray bytes, QStringView section, QStringView key) {
    return valueOf(EncodedText(std::move(bytes)), section, key);
}

QByteArray withValueInBytes(QByteArray bytes, QStringView section, QStringView key,
                            QStringView value) {
    return withValueIn(EncodedText(std::move(bytes)), section, key, value);
}

Expected<QByteArray> readBytes(const QString& path) {
    // A link is followed (config.ini may be kept elsewhere); a FIFO in its place is an error,
    // not a wait.
    auto file = openRegularFile(path, O_RDONLY, Links::Follow);
    if (!file) {
        if (file.error().code() == Failure::NotFound) return QByteArray();
        return file.error();
    }
    // Read up to one chunk past the limit, so a file that grows or misstates its size is caught
    // too.
    struct stat st {};
    const qint64 size = ::fstat(file->get(), &st) == 0 ? qint64(st.st_size) : 0;
    QByteArray bytes;
    Outcome read = Done{};
    if (size <= kMaxFileBytes) read = readAllFrom(file->get(), bytes, kMaxFileBytes + 64 * 1024);
    if (size > kMaxFileBytes || bytes.size() > kMaxFileBytes)
        return Failure{QStringLiteral("%1: larger than 16 MiB (%2 bytes), refused; move it away "
                                      "or trim it")
                           .arg(path)
                           .arg(std::max<qint64>(size, bytes.size()))};
    if (!read) return read.error().about(path);
    return bytes;
}

Expected<QString> readValue(const QString& path, QStringView section, QStringView key) {
    auto bytes = readBytes(path);
    if (!bytes) return bytes.error();
    return valueInBytes(std::move(bytes).value(), section, key);
}

Outcome writeValue(const QString& path, QStringView section, QStringView key, QStringView value) {
    auto lock = FileLock::acquire(path + QStringLiteral(".lock"), std::chrono::seconds(10));
    if (!lock) return lock.error();
    auto current = readBytes(path);
    if (!current) return current.error();
    const QByteArray bytes = withValueInBytes(std::move(current).value(), section, key, value);

    // QSaveFile keeps the file's mode, syncs and renames; the bytes go through write(2) so that
    // a full disk or a size limit is reported by its own name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
    if (Outcome written = writeAll(int(out.handle()), bytes); !written) {
        out.cancelWriting();
        return written.error().about(path);
    }
    if (!out.commit()) return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
    // commit() syncs the file before renaming it into place; the rename needs its folder synced.
    return syncFolder(QFileInfo(path).absolutePath());
}

}  // namespace korvelin::ini
