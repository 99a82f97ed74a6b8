// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniEncoding.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <utility>

#include "util/GbkDecode.h"

namespace korvelin::ini {

namespace {

constexpr QByteArrayView kUtf16LeMark("\xFF\xFE", 2);
constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF", 3);

// Code page 936 as Windows has it. Decoding never fails: bad bytes become U+FFFD.
QString fromUtf8OrGbk(QByteArrayView bytes) {
    // Stateless makes a character cut off at the end of the bytes an error instead of something to
    // be continued in a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoder converts only when its result is turned into a QString, so the type must be
    // spelled out here: with auto, hasError would be asked before any byte was read. The bytes C4
    // E3 show the fallback: C4 needs a continuation byte, E3 is none, so the line is read as GBK.
    QString text = utf8(bytes);
    return utf8.hasError() ? gbkToText(bytes) : text;
}

QString fromUtf16Le(QByteArrayView bytes) {
    // An odd last byte is dropped: five bytes give two code units.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
    return text;
}

QByteArray toUtf16Le(QStringView text) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

}  // namespace

// Only notes the mark's size; the callers cut it from pending_. Without a mark the encoding keeps
// its initial value.
void LineSplitter::settleEncoding() {
    settled_ = true;
    const QByteArrayView start(pending_);
    if (start.startsWith(kUtf16LeMark)) {
        encoding_ = Encoding::Utf16Le;
        markSize_ = kUtf16LeMark.size();
    } else if (start.startsWith(kUtf8Mark)) {
        encoding_ = Encoding::Utf8;
        markSize_ = kUtf8Mark.size();
    }
}

// Lines are handed on without the mark, so whoever writes them back has to put these bytes first.
QByteArrayView LineSplitter::mark() const {
    if (markSize_ == 0) return {};
    switch (encoding_) {
        case Encoding::Utf16Le:
            return kUtf16LeMark;
        case Encoding::Utf8:
            return kUtf8Mark;
        case Encoding::PerLine:
            break;
    }
    return {};
}

// Pieces may be cut anywhere, even inside a character or a line end. The views given to onLine
// point into the piece or into pending_, so they are good only during the call.
void LineSplitter::feed(QByteArrayView piece, const OnLine& onLine) {
    if (!settled_) {
        pending_.append(piece.data(), piece.size());
        // Three bytes tell every mark; a shorter file is settled at its end.
        if (pending_.size() < kUtf8Mark.size()) return;
        settleEncoding();
        pending_.remove(0, markSize_);
        splitPending(onLine, false);
        return;
    }
    // A piece may end in the middle of a two-byte unit, so these bytes are always joined in
    // pending_ before they are split.
    if (unit() != 1) {
        pending_.append(piece.data(), piece.size());
        splitPending(onLine, false);
        return;
    }
    // One byte a unit: lines wholly inside the piece are handed on from it, uncopied.
    if (!pending_.isEmpty()) {
        // Only the line already begun is completed in pending_. With "ab" pending and the piece
        // "c\nd=1\ne", "abc\n" goes out from pending_, "d=1\n" straight from the piece, and "e"
        // waits for more.
        const qsizetype end = piece.indexOf('\n');
        if (end < 0) {
            pending_.append(piece.data(), piece.size());
            splitPending(onLine, false);
            return;
        }
        pending_.append(piece.data(), end + 1);
        splitPending(onLine, false);
        piece = piece.sliced(end + 1);
    }
    const qsizetype used = splitLines(piece, onLine);
    pending_.append(piece.data() + used, piece.size() - used);
    splitPending(onLine, false);
}

void LineSplitter::finish(const OnLine& onLine) {
    if (!settled_) {
        settleEncoding();
        pending_.remove(0, markSize_);
    }
    splitPending(onLine, true);
}

// Returns how many bytes were handed on as finished lines; the caller keeps the rest.
qsizetype LineSplitter::splitLines(QByteArrayView bytes, const OnLine& onLine) {
    const qsizetype step = unit();
    const char* data = bytes.data();
    const qsizetype whole = bytes.size() / step * step;
    const auto unitAt = [&](qsizetype at) -> char16_t {
        if (step == 1) return uchar(data[at]);
        return qFromLittleEndian<quint16>(data + at);
    };
    qsizetype begin = 0;
    for (qsizetype at = 0; at < whole; at += step) {
        if (step == 1) {
            // A plain byte search is enough, since neither UTF-8 nor GBK uses 0A inside a longer
            // character. Two-byte units are compared whole instead, because there 41 0A is one
            // character.
            const void* found = std::memchr(data + at, '\n', size_t(whole - at));
            if (!found) break;
            at = static_cast<const char*>(found) - data;
        } else if (unitAt(at) != u'\n') {
            continue;
        }
        qsizetype contentEnd = at;
        if (contentEnd > begin && unitAt(contentEnd - step) == u'\r') contentEnd -= step;
        const qsizetype end = at + step;
        // The first line end met sets the style for added lines. For "a\r\n" the content ends at 1
        // and the line at 3, a difference of two units, hence "\r\n".
        if (lineEnd_.isEmpty()) lineEnd_ = encode(end - contentEnd == 2 * step ? u"\r\n" : u"\n");
        onLine({QByteArrayView(data + begin, end - begin), contentEnd - begin, true,
                std::exchange(inLongLine_, false)});
        begin = end;
    }
    return begin;
}

void LineSplitter::splitPending(const OnLine& onLine, bool atEnd) {
    const qsizetype step = unit();
    const char* data = pending_.constData();
    const qsizetype whole = pending_.size() / step * step;
    qsizetype begin = splitLines(pending_, onLine);
    // Measured to the true end, not to whole units, so an odd last byte is handed on too and no
    // input is lost.
    if (atEnd && begin < pending_.size()) {
        const qsizetype size = pending_.size() - begin;
        onLine(
            {QByteArrayView(data + begin, size), size, false, std::exchange(inLongLine_, false)});
        begin = pending_.size();
    } else if (whole - begin > kLongLine) {
        // Whole units only, so the rest stays aligned.
        onLine({QByteArrayView(data + begin, whole - begin), whole - begin, false, true});
        inLongLine_ = true;
        begin = whole;
    }
    // Comes last because the views handed out above point into this buffer.
    pending_.remove(0, begin);
}

// Without a settled encoding each line is judged alone, so one file may mix UTF-8 and GBK lines.
QString LineSplitter::decode(QByteArrayView content) const {
    switch (encoding_) {
        case Encoding::Utf16Le:
            return fromUtf16Le(content);
        case Encoding::Utf8:
            return QString::fromUtf8(content);
        case Encoding::PerLine:
            break;
    }
    return fromUtf8OrGbk(content);
}

// New text for a file judged line by line is written as UTF-8, which decode tries first.
QByteArray LineSplitter::encode(QStringView text) const {
    return encoding_ == Encoding::Utf16Le ? toUtf16Le(text) : text.toUtf8();
}

QByteArray LineSplitter::lineEnd() const {
    return lineEnd_.isEmpty() ? encode(u"\r\n") : lineEnd_;
}

// What must follow the last line before another can be appended. A UTF-16 line of 5 bytes gets one
// zero byte to complete its unit, then the line end, so that what follows stays aligned.
QByteArray LineSplitter::closingBytes(bool lastTerminated, qsizetype lastSize) const {
    if (lastTerminated) return {};
    QByteArray bytes;
    if (encoding_ == Encoding::Utf16Le && lastSize % 2 != 0) bytes += '\0';
    return bytes + lineEnd();
}

namespace {

// The first code unit of `content` that is not a space or a tab; 0 when there is none.
char16_t firstVisible(QByteArrayView content, bool utf16) {
    const qsizetype step = utf16 ? 2 : 1;
    for (qsizetype at = 0; at + step <= content.size(); at += step) {
        const char16_t unit =
            utf16 ? qFromLittleEndian<quint16>(content.data() + at) : char16_t(uchar(content[at]));
        if (unit != u' ' && unit != u'\t') return unit;
    }
    return 0;
}

}  // namespace

// True means only that the line is worth decoding: "  [a]" passes, "; x" and a blank line do not.
bool LineSplitter::mayStartSection(QByteArrayView content) const {
    // The reader trims every kind of space, control characters and spaces beyond ASCII too: a
    // line that starts with one of those is decoded to be sure.
    const char16_t first = firstVisible(content, encoding_ == Encoding::Utf16Le);
    return first == u'[' || (first != 0 && first < 0x20) || first >= 0x80;
}

bool LineSplitter::mayHoldKey(QByteArrayView content) const {
    // GBK's second bytes start at 40, so a 3D byte is a real equals sign here. In UTF-16 the units
    // must be compared: 3D 00 is "=", 00 3D is another character.
    if (encoding_ != Encoding::Utf16Le) return content.contains('=');
    for (qsizetype at = 0; at + 2 <= content.size(); at += 2)
        if (qFromLittleEndian<quint16>(content.data() + at) == u'=') return true;
    return false;
}

// The splitter belongs to the caller, who can ask it afterwards for the mark and the line end it
// found.
void forEachLine(QByteArrayView bytes, LineSplitter& splitter, const LineSplitter::OnLine& onLine) {
    splitter.feed(bytes, onLine);
    splitter.finish(onLine);
}

}  // namespace korvelin::ini
