// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniEncoding.h"

#include <QStringDecoder>
#include <QtEndian>
#include <memory>

#include "util/GbkDecode.h"

namespace korvelin::ini {

namespace {

constexpr char kUtf16LeMark[] = "\xFF\xFE";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Code page 936 as Windows has it. Decoding never fails: bad bytes become U+FFFD.
QString fromGbk(QByteArrayView bytes) {
    return gbkToText(bytes);
}

QString fromUtf8OrGbk(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromGbk(bytes) : text;
}

QString fromUtf16Le(QByteArrayView bytes) {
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

EncodedText::EncodedText(QByteArray bytes) : bytes_(std::move(bytes)) {
    if (bytes_.startsWith(kUtf16LeMark)) {
        encoding_ = Encoding::Utf16Le;
        markSize_ = 2;
    } else if (bytes_.startsWith(kUtf8Mark)) {
        encoding_ = Encoding::Utf8;
        markSize_ = 3;
    } else {
        encoding_ = Encoding::PerLine;
        markSize_ = 0;
    }
    split();
}

EncodedText::EncodedText(QByteArray bytes, Encoding encoding, qsizetype markSize)
    : bytes_(std::move(bytes)), encoding_(encoding), markSize_(markSize) {
    split();
}

EncodedText EncodedText::fromText(QStringView text) {
    return EncodedText(toUtf16Le(text), Encoding::Utf16Le, 0);
}

QString EncodedText::toText(const QByteArray& utf16le) {
    return fromUtf16Le(utf16le);
}

void EncodedText::split() {
    const qsizetype unit = encoding_ == Encoding::Utf16Le ? 2 : 1;
    auto unitAt = [&](qsizetype at) -> char16_t {
        if (unit == 1) return uchar(bytes_[at]);
        return qFromLittleEndian<quint16>(bytes_.constData() + at);
    };
    const qsizetype whole = markSize_ + (bytes_.size() - markSize_) / unit * unit;
    qsizetype begin = markSize_;
    while (begin < bytes_.size()) {
        qsizetype at = begin;
        while (at < whole && unitAt(at) != u'\n') at += unit;
        const bool hasEnd = at < whole;
        qsizetype contentEnd = at;
        if (hasEnd && contentEnd > begin && unitAt(contentEnd - unit) == u'\r') contentEnd -= unit;
        const QByteArrayView content(bytes_.constData() + begin, contentEnd - begin);
        QString text;
        switch (encoding_) {
            case Encoding::Utf16Le:
                text = fromUtf16Le(content);
                break;
            case Encoding::Utf8:
                text = QString::fromUtf8(content);
                break;
            case Encoding::PerLine:
                text = fromUtf8OrGbk(content);
                break;
        }
        // A UTF-16 file of odd length keeps its last byte in its last line, undecoded.
        const qsizetype end = hasEnd ? at + unit : bytes_.size();
        lines_.append({std::move(text), begin, contentEnd, end, hasEnd});
        begin = end;
    }
}

QByteArray EncodedText::encode(QStringView text) const {
    return encoding_ == Encoding::Utf16Le ? toUtf16Le(text) : text.toUtf8();
}

QByteArray EncodedText::lineEnd() const {
    const qsizetype unit = encoding_ == Encoding::Utf16Le ? 2 : 1;
    for (const RawLine& line : lines_)
        if (line.terminated)
            return encode(line.end - line.contentEnd == 2 * unit ? u"\r\n" : u"\n");
    return encode(u"\r\n");
}

bool EncodedText::endsMidLine() const {
    return !lines_.isEmpty() && !lines_.last().terminated;
}

QByteArray EncodedText::closingBytes() const {
    if (!endsMidLine()) return {};
    QByteArray bytes;
    // An odd byte at the end of a UTF-16 file gets its missing half, so new lines stay aligned.
    if (encoding_ == Encoding::Utf16Le && (bytes_.size() - markSize_) % 2 != 0) bytes += '\0';
    return bytes + lineEnd();
}

QString EncodedText::text() const {
    QString text;
    for (const RawLine& line : lines_) {
        text += line.text;
        text += u'\n';
    }
    return text;
}

}  // namespace korvelin::ini
