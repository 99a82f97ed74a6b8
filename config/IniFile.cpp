#include "config/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <optional>

#include "util/Durable.h"

namespace korvelin::ini {

namespace {

struct Line {
    QStringView text;  // without the line end
    qsizetype end;     // offset just past the line end in the whole text
};

// Splits text into lines, keeping where each one ends so edits can splice the original text.
QList<Line> splitLines(QStringView text) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(u'\n', start);
        qsizetype stop = nl < 0 ? text.size() : nl;
        QStringView line = text.mid(start, stop - start);
        if (line.endsWith(u'\r')) line.chop(1);
        lines.append({line, nl < 0 ? text.size() : nl + 1});
        start = nl < 0 ? text.size() : nl + 1;
    }
    return lines;
}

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

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section sits: the index of its header line and one past its last line.
struct SectionSpan {
    qsizetype header;
    qsizetype end;
};

std::optional<SectionSpan> findSection(const QList<Line>& lines, QStringView section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (!name || !sameName(*name, section)) continue;
        qsizetype j = i + 1;
        while (j < lines.size() && !sectionName(lines[j].text)) ++j;
        return SectionSpan{i, j};
    }
    return std::nullopt;
}

QString lineEndOf(QStringView text) {
    qsizetype nl = text.indexOf(u'\n');
    if (nl > 0 && text[nl - 1] == u'\r') return QStringLiteral("\r\n");
    if (nl >= 0) return QStringLiteral("\n");
    return QStringLiteral("\r\n");
}

QStringView unquoted(QStringView value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

QString valueIn(QStringView text, QStringView section, QStringView key) {
    const QList<Line> lines = splitLines(text);
    auto span = findSection(lines, section);
    if (!span) return {};
    for (qsizetype i = span->header + 1; i < span->end; ++i) {
        auto kv = keyLine(lines[i].text);
        if (kv && sameName(kv->key, key))
            return unquoted(kv->value).left(kMaxValueLength).toString();
    }
    return {};
}

QString withValue(QStringView text, QStringView section, QStringView key, QStringView value) {
    const QList<Line> lines = splitLines(text);
    const QString eol = lineEndOf(text);
    const QString entry = key.toString() + u'=' + value.toString();
    auto offsetOf = [&](qsizetype line) { return line == 0 ? 0 : lines[line - 1].end; };

    auto span = findSection(lines, section);
    if (!span) {
        QString out = text.toString();
        if (!out.isEmpty() && !out.endsWith(u'\n')) out += eol;
        return out + u'[' + section.toString() + u']' + eol + entry + eol;
    }
    for (qsizetype i = span->header + 1; i < span->end; ++i) {
        auto kv = keyLine(lines[i].text);
        if (!kv || !sameName(kv->key, key)) continue;
        const qsizetype from = offsetOf(i);
        const qsizetype to = from + lines[i].text.size();
        return text.left(from).toString() + entry + text.mid(to).toString();
    }
    // New key: after the section's last non-blank line, so blank separators stay below it.
    qsizetype last = span->end - 1;
    while (last > span->header && lines[last].text.trimmed().isEmpty()) --last;
    const qsizetype at = lines[last].end;
    QString out = text.left(at).toString();
    if (!out.endsWith(u'\n')) out += eol;
    return out + entry + eol + text.mid(at).toString();
}

Expected<QString> readValue(const QString& path, QStringView section, QStringView key) {
    QFile file(path);
    if (!file.exists()) return QString();
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("%1: %2").arg(path, file.errorString())};
    return valueIn(QString::fromUtf8(file.readAll()), section, key);
}

Outcome writeValue(const QString& path, QStringView section, QStringView key, QStringView value) {
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10'000);
    if (!lock.tryLock(10'000))
        return Failure{QStringLiteral("%1: locked by another program").arg(path)};

    QString text;
    QFile current(path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return Failure{QStringLiteral("%1: %2").arg(path, current.errorString())};
        text = QString::fromUtf8(current.readAll());
        current.close();
    }
    // Unbuffered: a buffered QSaveFile commits a short write (a full disk, a size limit) as if
    // it were whole. Writing on after a short write brings out the system's reason.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
    const QByteArray bytes = withValue(text, section, key, value).toUtf8();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
        done += n;
    }
    if (!out.commit()) return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
    // commit() syncs the file before renaming it into place; the rename needs its folder synced.
    return syncFolder(QFileInfo(path).absolutePath());
}

}  // namespace korvelin::ini
