// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>

#include "config/IniEncoding.h"
#include "util/Durable.h"
#include "util/FileLock.h"
#include "util/KeySet.h"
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

// The section a line opens, when it is a section header.
std::optional<QString> headerOf(const LineSplitter& splitter, const RawLine& line) {
    if (line.opaque || !splitter.mayStartSection(line.content())) return std::nullopt;
    const QString text = splitter.decode(line.content());
    const auto name = sectionName(text);
    if (!name) return std::nullopt;
    return name->toString();
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView trimmedAscii(QByteArrayView bytes) {
    while (!bytes.isEmpty() && isAsciiSpace(bytes.front())) bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && isAsciiSpace(bytes.back())) bytes.chop(1);
    return bytes;
}

// The sectionHash() of the section a line opens, when it is a section header; read from its
// bytes when they are ASCII in a file of single bytes (most lines of a large config.ini), from
// its text otherwise.
std::optional<std::uint64_t> headerHashOf(const LineSplitter& splitter, const RawLine& line) {
    if (line.opaque || !splitter.mayStartSection(line.content())) return std::nullopt;
    const QByteArrayView content = line.content();
    const bool ascii =
        splitter.encoding() != Encoding::Utf16Le &&
        std::all_of(content.begin(), content.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        const auto name = headerOf(splitter, line);
        if (!name) return std::nullopt;
        return sectionHash(*name);
    }
    const QByteArrayView trimmed = trimmedAscii(content);
    if (!trimmed.startsWith('[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0) return std::nullopt;
    QByteArray folded = trimmedAscii(trimmed.sliced(1, close - 1)).toByteArray();
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return KeySet::hashOf(folded);
}

// What a pass over a file's lines learns of the sections asked for.
class Scan {
public:
    Scan(const WantedSection& wanted, QStringView key) : wanted_(wanted), key_(key) {}

    void line(const LineSplitter& splitter, const RawLine& line) {
        if (const auto hash = headerHashOf(splitter, line)) {
            current_ = nullptr;
            const std::uint64_t k = *hash;
            if (!found_.contains(k) && wanted_(k)) {
                current_ = &found_[k];
                current_->section = true;
                valueSet_ = false;
            }
            return;
        }
        if (!current_ || valueSet_ || line.opaque || !splitter.mayHoldKey(line.content())) return;
        const QString text = splitter.decode(line.content());
        const auto kv = keyLine(text);
        if (!kv || !sameName(kv->key, key_)) return;
        current_->value = unquoted(kv->value).left(kMaxValueLength).toString();
        valueSet_ = true;
    }

    QHash<std::uint64_t, Found> take() { return std::move(found_); }

private:
    const WantedSection& wanted_;
    const QStringView key_;
    QHash<std::uint64_t, Found> found_;
    Found* current_ = nullptr;  // the first occurrence of a section asked for, being read
    bool valueSet_ = false;     // its key was read already: later key lines do not count
};

QHash<std::uint64_t, Found> scanBytes(QByteArrayView bytes, LineSplitter splitter,
                                      const WantedSection& wanted, QStringView key) {
    Scan scan(wanted, key);
    forEachLine(bytes, splitter, [&](const RawLine& line) { scan.line(splitter, line); });
    return scan.take();
}

QByteArray utf16Bytes(QStringView text) {
    return LineSplitter(Encoding::Utf16Le).encode(text);
}

QString utf16Text(QByteArrayView bytes) {
    return LineSplitter(Encoding::Utf16Le).decode(bytes);
}

Found foundIn(QByteArrayView bytes, LineSplitter splitter, QStringView section, QStringView key) {
    const std::uint64_t k = sectionHash(section);
    return scanBytes(
               bytes, std::move(splitter), [k](std::uint64_t s) { return s == k; }, key)
        .value(k);
}

}  // namespace

QString sectionKey(QStringView section) {
    return section.toString().toCaseFolded();
}

std::uint64_t sectionHash(QStringView section) {
    return KeySet::hashOf(sectionKey(section));
}

// One pass of an Edit.
class Edit::State {
public:
    State(const QList<Change>& changes, std::optional<Encoding> encoding)
        : splitter_(encoding ? LineSplitter(*encoding) : LineSplitter()) {
        for (const Change& change : changes) {
            const QString k = sectionKey(change.section);
            if (!pending_.contains(k)) order_.append(k);
            pending_[k] = {change, false, false};
        }
    }

    void feed(QByteArrayView piece, QByteArray& out) {
        out_ = &out;
        splitter_.feed(piece, [this](const RawLine& line) { onLine(line); });
    }

    void finish(QByteArray& out) {
        out_ = &out;
        splitter_.finish([this](const RawLine& line) { onLine(line); });
        writeMark();
        closeSection();
        for (const QString& k : order_) {
            Pending& p = pending_[k];
            if (p.seen) continue;
            if (last_) out += splitter_.closingBytes(last_->terminated, last_->size);
            last_ = Last{true, 0};
            const QByteArray eol = splitter_.lineEnd();
            out += splitter_.encode(u'[' + p.change.section + u']') + eol + entry(p) + eol;
        }
    }

private:
    struct Pending {
        Change change;
        bool seen = false;  // its section's first occurrence came
        bool done = false;  // its key is written
    };
    // What an append after a line must know of it.
    struct Last {
        bool terminated;
        qsizetype size;
    };

    QByteArray entry(const Pending& p) const {
        return splitter_.encode(p.change.key + u'=' + p.change.value);
    }

    void writeMark() {
        if (markWritten_) return;
        markWritten_ = true;
        *out_ += splitter_.mark();
    }

    void put(QByteArrayView bytes, bool terminated) {
        out_->append(bytes.data(), bytes.size());
        last_ = Last{terminated, bytes.size()};
        lastKept_ = last_;
    }

    // The active section ends: its key goes after its last line that is not blank, so that
    // blank separators stay below it.
    void closeSection() {
        if (active_ && !active_->done) {
            if (lastKept_) *out_ += splitter_.closingBytes(lastKept_->terminated, lastKept_->size);
            *out_ += entry(*active_) + splitter_.lineEnd();
            active_->done = true;
            last_ = lastKept_ = Last{true, 0};
        }
        *out_ += blanks_;
        if (!blanks_.isEmpty()) last_ = blanksLast_;
        blanks_.clear();
        active_ = nullptr;
    }

    void onLine(const RawLine& line) {
        writeMark();
        if (const auto name = headerOf(splitter_, line)) {
            closeSection();
            auto it = pending_.find(sectionKey(*name));
            if (it != pending_.end() && !it->seen) {
                it->seen = true;
                active_ = &*it;
            }
            put(line.bytes, line.terminated);
            return;
        }
        if (!active_) {
            put(line.bytes, line.terminated);
            return;
        }
        if (!line.opaque && splitter_.decode(line.content()).trimmed().isEmpty()) {
            blanks_.append(line.bytes.data(), line.bytes.size());
            blanksLast_ = Last{line.terminated, line.bytes.size()};
            return;
        }
        *out_ += blanks_;
        blanks_.clear();
        if (!line.opaque && splitter_.mayHoldKey(line.content())) {
            const QString text = splitter_.decode(line.content());
            const auto kv = keyLine(text);
            if (kv && sameName(kv->key, active_->change.key)) {
                const QByteArray replaced = entry(*active_) + line.lineEnd().toByteArray();
                put(replaced, line.terminated);
                active_->done = true;
                active_ = nullptr;
                return;
            }
        }
        put(line.bytes, line.terminated);
    }

    LineSplitter splitter_;
    QHash<QString, Pending> pending_;
    QList<QString> order_;  // new sections are appended in the order of the changes
    QByteArray* out_ = nullptr;
    bool markWritten_ = false;
    Pending* active_ = nullptr;  // the first occurrence of a changed section, its key to do
    QByteArray blanks_;          // its blank lines not written yet
    Last blanksLast_{true, 0};
    std::optional<Last> last_;      // the file's last line written
    std::optional<Last> lastKept_;  // the last line written that is not blank
};

Edit::Edit(const QList<Change>& changes) : state_(new State(changes, std::nullopt)) {}

Edit::Edit(const QList<Change>& changes, Encoding encoding)
    : state_(new State(changes, encoding)) {}

Edit::~Edit() {
    delete state_;
}

void Edit::feed(QByteArrayView piece, QByteArray& out) {
    state_->feed(piece, out);
}

void Edit::finish(QByteArray& out) {
    state_->finish(out);
}

QString valueIn(QStringView text, QStringView section, QStringView key) {
    return foundIn(utf16Bytes(text), LineSplitter(Encoding::Utf16Le), section, key).value;
}

QString withValue(QStringView text, QStringView section, QStringView key, QStringView value) {
    Edit edit({{section.toString(), key.toString(), value.toString()}}, Encoding::Utf16Le);
    QByteArray out;
    edit.feed(utf16Bytes(text), out);
    edit.finish(out);
    return utf16Text(out);
}

bool hasSection(QStringView text, QStringView section) {
    return foundIn(utf16Bytes(text), LineSplitter(Encoding::Utf16Le), section, u"").section;
}

QList<Entry> entriesIn(QStringView text, QStringView section) {
    LineSplitter splitter(Encoding::Utf16Le);
    QList<Entry> entries;
    const QString wanted = sectionKey(section);
    bool seen = false;
    bool inside = false;
    int number = 0;
    forEachLine(utf16Bytes(text), splitter, [&](const RawLine& line) {
        const int lineNumber = number + 1;
        if (line.terminated) ++number;
        if (line.opaque) return;
        if (const auto name = headerOf(splitter, line)) {
            inside = !seen && sectionKey(*name) == wanted;
            seen = seen || inside;
            return;
        }
        if (!inside) return;
        const QString lineText = splitter.decode(line.content());
        if (isComment(lineText)) return;
        if (auto kv = keyLine(lineText))
            entries.append({kv->key.toString(), unquoted(kv->value).toString(), lineNumber});
    });
    return entries;
}

QString decode(QByteArray bytes) {
    LineSplitter splitter;
    QString text;
    forEachLine(bytes, splitter, [&](const RawLine& line) {
        text += splitter.decode(line.content());
        if (line.terminated) text += u'\n';
    });
    if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
    return text;
}

QString valueInBytes(QByteArray bytes, QStringView section, QStringView key) {
    return foundIn(bytes, LineSplitter(), section, key).value;
}

QByteArray withValueInBytes(QByteArray bytes, QStringView section, QStringView key,
                            QStringView value) {
    Edit edit({{section.toString(), key.toString(), value.toString()}});
    QByteArray out;
    edit.feed(bytes, out);
    edit.finish(out);
    return out;
}

namespace {

constexpr qsizetype kPiece = 256 * 1024;

// The file open for reading, or nothing when it is not there.
Expected<std::optional<FileDescriptor>> openToRead(const QString& path) {
    // A link is followed (config.ini may be kept elsewhere); a FIFO in its place is an error,
    // not a wait.
    auto file = openRegularFile(path, O_RDONLY, Links::Follow);
    if (!file) {
        if (file.error().code() == Failure::NotFound) return std::optional<FileDescriptor>();
        return file.error();
    }
    return std::optional<FileDescriptor>(std::move(file).value());
}

// Hands the file's bytes to `piece` in pieces, from its start.
Outcome readPieces(int fd, const QString& path, const std::function<void(QByteArrayView)>& piece) {
    QByteArray buffer;
    for (;;) {
        buffer.resize(0);  // keeps its room for the next piece
        auto got = appendFrom(fd, buffer, kPiece);
        if (!got) return got.error().about(path);
        if (got.value() == 0) return Done{};
        piece(buffer);
    }
}

}  // namespace

Expected<QByteArray> readBytes(const QString& path) {
    auto opened = openToRead(path);
    if (!opened) return opened.error();
    if (!opened.value()) return QByteArray();
    const int fd = opened.value()->get();
    // Read up to one chunk past the limit, so a file that grows or misstates its size is caught
    // too.
    struct stat st {};
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    QByteArray bytes;
    Outcome read = Done{};
    if (size <= kMaxFileBytes) read = readAllFrom(fd, bytes, kMaxFileBytes + 64 * 1024);
    if (size > kMaxFileBytes || bytes.size() > kMaxFileBytes)
        return Failure{QStringLiteral("%1: larger than 16 MiB (%2 bytes), refused; move it away "
                                      "or trim it")
                           .arg(path)
                           .arg(std::max<qint64>(size, bytes.size()))};
    if (!read) return read.error().about(path);
    return bytes;
}

Expected<QHash<std::uint64_t, Found>> scanFile(const QString& path, const WantedSection& wanted,
                                               QStringView key) {
    auto opened = openToRead(path);
    if (!opened) return opened.error();
    if (!opened.value()) return QHash<std::uint64_t, Found>();
    LineSplitter splitter;
    Scan scan(wanted, key);
    const auto onLine = [&](const RawLine& line) { scan.line(splitter, line); };
    if (Outcome read = readPieces(opened.value()->get(), path,
                                  [&](QByteArrayView piece) { splitter.feed(piece, onLine); });
        !read)
        return read.error();
    splitter.finish(onLine);
    return scan.take();
}

Expected<QString> readValue(const QString& path, QStringView section, QStringView key) {
    const std::uint64_t k = sectionHash(section);
    auto found = scanFile(
        path, [k](std::uint64_t s) { return s == k; }, key);
    if (!found) return found.error();
    return found->value(k).value;
}

QString lockFileOf(const QString& path) {
    return path + QStringLiteral(".lock");
}

Outcome editFileLocked(const QString& path, const QList<Change>& changes) {
    auto opened = openToRead(path);
    if (!opened) return opened.error();
    // QSaveFile keeps the file's mode, writes through a link to where the file is kept, syncs
    // and renames; the bytes go through write(2) so that a full disk or a size limit is reported
    // by its own name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
    Edit edit(changes);
    QByteArray ready;
    Outcome written = Done{};
    const auto flush = [&](bool always) {
        if (!written || (!always && ready.size() < kPiece)) return;
        written = writeAll(int(out.handle()), ready);
        ready.clear();
    };
    if (opened.value()) {
        if (Outcome read = readPieces(opened.value()->get(), path,
                                      [&](QByteArrayView piece) {
                                          edit.feed(piece, ready);
                                          flush(false);
                                      });
            !read) {
            out.cancelWriting();
            return read.error();
        }
    }
    edit.finish(ready);
    flush(true);
    if (!written) {
        out.cancelWriting();
        return written.error().about(path);
    }
    if (!out.commit()) return Failure{QStringLiteral("%1: %2").arg(path, out.errorString())};
    // commit() syncs the file before renaming it into place; the rename needs its folder synced.
    return syncFolder(QFileInfo(path).absolutePath());
}

Outcome appendSectionsLocked(const QString& path, const QList<Change>& changes) {
    auto opened = openRegularFile(path, O_RDWR | O_APPEND | O_CREAT, Links::Follow);
    if (!opened) return opened.error();
    const int fd = opened->get();
    auto size = sizeOf(fd);
    if (!size) return size.error().about(path);
    // The encoding and the line end come from the file's start, as far as its first line end.
    LineSplitter splitter;
    bool ended = false;
    const auto onLine = [&](const RawLine& line) { ended = ended || line.terminated; };
    QByteArray piece;
    for (qint64 at = 0; !ended && at < size.value(); at += piece.size()) {
        piece.clear();
        auto got = appendFrom(fd, piece, 4096, at);
        if (!got) return got.error().about(path);
        if (got.value() == 0) break;
        splitter.feed(piece, onLine);
    }
    splitter.finish(onLine);
    // Whether the last line has its end, and its parity in a UTF-16 file (see closingBytes()).
    QByteArray bytes;
    const qint64 content = size.value() - splitter.mark().size();
    if (size.value() == 0) {
        bytes = QByteArray(splitter.mark().data(), splitter.mark().size());
    } else if (content > 0) {
        const bool utf16 = splitter.encoding() == Encoding::Utf16Le;
        QByteArray tail;
        const qint64 from = std::max<qint64>(size.value() - (utf16 ? 2 : 1), 0);
        if (auto got = appendFrom(fd, tail, qsizetype(size.value() - from), from); !got)
            return got.error().about(path);
        const bool odd = utf16 && content % 2 != 0;
        const bool terminated = !odd && (utf16 ? tail == QByteArray("\n\0", 2) : tail == "\n");
        bytes = splitter.closingBytes(terminated, odd ? 1 : 0);
    }
    const QByteArray eol = splitter.lineEnd();
    for (const Change& change : changes)
        bytes += splitter.encode(u'[' + change.section + u']') + eol +
                 splitter.encode(change.key + u'=' + change.value) + eol;
    Outcome written = writeAll(fd, bytes);
    if (written) written = syncFile(fd);
    if (!written) {
        // No section half there: what the failed write left goes again.
        (void)truncateTo(fd, size.value());
        return written.error().about(path);
    }
    // A file made now needs its folder synced to be there after a power cut.
    if (size.value() == 0) return syncFolder(QFileInfo(path).absolutePath());
    return Done{};
}

Outcome writeValue(const QString& path, QStringView section, QStringView key, QStringView value) {
    auto lock = FileLock::acquire(lockFileOf(path), std::chrono::seconds(10));
    if (!lock) return lock.error();
    return editFileLocked(path, {{section.toString(), key.toString(), value.toString()}});
}

}  // namespace korvelin::ini
