// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>

namespace korvelin::ini {

// How an INI file's bytes are text. A UTF-16LE or UTF-8 byte-order mark says so for the whole
// file; without one, each line is UTF-8 when it is valid UTF-8 and GBK otherwise, as the Windows
// INI functions write non-ASCII names in the ANSI code page. Lines are only decoded to be
// matched: an edit copies every line it does not change as its bytes.
enum class Encoding { Utf16Le, Utf8, PerLine };

// One line as stored: its bytes, the line end included, valid until the next line is handed on.
struct RawLine {
    QByteArrayView bytes;
    qsizetype contentSize;  // bytes before "\r\n" or "\n"
    bool terminated;        // has a line end; only the last line may lack one
    // A piece of a line longer than LineSplitter::kLongLine, or what follows such a piece: handed
    // on as it comes so that memory stays bounded; no reader takes a section or key from it.
    bool opaque = false;
    QByteArrayView content() const { return bytes.first(contentSize); }
    QByteArrayView lineEnd() const { return bytes.sliced(contentSize); }
};

// Splits a file's bytes, handed over in pieces of any size, into lines, so that a file of any
// length is read in bounded memory. The encoding is known once the first bytes are in.
class LineSplitter {
public:
    using OnLine = std::function<void(const RawLine&)>;

    // A line is handed on in pieces once it is this long without a line end.
    static constexpr qsizetype kLongLine = 1024 * 1024;

    // The encoding comes from the file's byte-order mark.
    LineSplitter() = default;
    // Bytes known to be in `encoding`, without a mark (text held as UTF-16LE).
    explicit LineSplitter(Encoding encoding) : settled_(true), encoding_(encoding) {}

    // The next piece of the file; whole lines go to `onLine` in order.
    void feed(QByteArrayView piece, const OnLine& onLine);
    // The end of the file: a last line without a line end goes to `onLine`.
    void finish(const OnLine& onLine);

    Encoding encoding() const { return encoding_; }
    // The byte-order mark the file starts with; an edit writes it first again.
    QByteArrayView mark() const;
    // The line's text, decoded as the file's encoding says; an odd byte at the end of a UTF-16
    // file stays undecoded.
    QString decode(QByteArrayView content) const;
    // Text as this file writes it: new lines in a file without a mark are UTF-8.
    QByteArray encode(QStringView text) const;
    // The line end of the file's first terminated line, CR LF when none has come.
    QByteArray lineEnd() const;
    // Bytes that end the file at a line end before something is appended after its last line
    // (whether that has a line end, and its size): none when it has one; an odd byte at the end of
    // a UTF-16 file gets its missing half first, so new lines stay aligned.
    QByteArray closingBytes(bool lastTerminated, qsizetype lastSize) const;
    // Whether a line can be a section header or a key line at all: what is neither is copied
    // without being decoded.
    bool mayStartSection(QByteArrayView content) const;
    bool mayHoldKey(QByteArrayView content) const;

private:
    void settleEncoding();
    void splitPending(const OnLine& onLine, bool atEnd);
    // Hands on every whole line of `bytes`; where the first line not whole begins.
    qsizetype splitLines(QByteArrayView bytes, const OnLine& onLine);
    qsizetype unit() const { return encoding_ == Encoding::Utf16Le ? 2 : 1; }

    QByteArray pending_;  // bytes after the last whole line handed on
    bool settled_ = false;
    Encoding encoding_ = Encoding::PerLine;
    qsizetype markSize_ = 0;
    QByteArray lineEnd_;       // empty until a terminated line came
    bool inLongLine_ = false;  // a piece of the current line was handed on already
};

// A whole file's bytes split at once, for a file held in memory.
void forEachLine(QByteArrayView bytes, LineSplitter& splitter, const LineSplitter::OnLine& onLine);

}  // namespace korvelin::ini
