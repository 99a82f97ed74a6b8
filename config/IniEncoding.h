// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace korvelin::ini {

// How an INI file's bytes are text. A UTF-16LE or UTF-8 byte-order mark says so for the whole
// file; without one, each line is UTF-8 when it is valid UTF-8 and GBK otherwise, as the Windows
// INI functions write non-ASCII names in the ANSI code page. Lines are only decoded to be
// matched: an edit splices new bytes between the old ones, so every other line keeps its bytes.
enum class Encoding { Utf16Le, Utf8, PerLine };

struct RawLine {
    QString text;          // decoded, without the line end
    qsizetype begin;       // offset of its first byte
    qsizetype contentEnd;  // offset past the text, before "\r\n" or "\n"
    qsizetype end;         // offset past the line end
    bool terminated;       // has a line end; only the last line may lack one
};

class EncodedText {
public:
    // A file's bytes, encoding taken from its byte-order mark.
    explicit EncodedText(QByteArray bytes);
    // Text already decoded, held as UTF-16LE without a mark, for the text-level functions.
    static EncodedText fromText(QStringView text);

    const QByteArray& bytes() const { return bytes_; }
    const QList<RawLine>& lines() const { return lines_; }
    Encoding encoding() const { return encoding_; }

    // Text as this file writes it: new lines in a file without a mark are UTF-8.
    QByteArray encode(QStringView text) const;
    // The file's line end (that of its first line), CR LF for a file without one.
    QByteArray lineEnd() const;
    // Bytes that end the text at a line end before something is appended: none when it
    // already ends with one.
    QByteArray closingBytes() const;

    // Whole text, lines joined with "\n", line numbers kept.
    QString text() const;
    // For bytes made from fromText(): the text they hold.
    static QString toText(const QByteArray& utf16le);

private:
    EncodedText(QByteArray bytes, Encoding encoding, qsizetype markSize);
    void split();
    bool endsMidLine() const;

    QByteArray bytes_;
    Encoding encoding_;
    qsizetype markSize_;
    QList<RawLine> lines_;
};

}  // namespace korvelin::ini
