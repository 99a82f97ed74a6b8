// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "util/Expected.h"

namespace korvelin {

// The blogs a run of many is given, as both programs read them: user names or the blogs'
// addresses, each blog once.

// One blog a run is asked for.
struct BlogInput {
    QString user;
    QString host;  // from the blog's address; empty: the BlogHost setting
};

// The longest input, in UTF-8 bytes: far more than any address, far less than a line that is
// no input at all.
inline constexpr qsizetype kMaxInputBytes = 4096;

// An input (an argument or a line) as a blog: a user name, or the blog's address on the service
// (see service::blogOfAddress), whose host must then be `givenHost` when that is not empty.
// `text` is trimmed first and must not be empty. An input that names no blog fails as Invalid
// with the whole message; a refused user name as NotAllowed with the window's own notice.
Expected<BlogInput> blogInput(QStringView text, const QString& givenHost);

// One line of an input file, and where it stands ("list.txt line 3").
struct InputLine {
    QString text;
    QString where;
};

// The inputs of a file, "-" being standard input: UTF-8 lines without the blank ones and those
// starting with "#", each trimmed of surrounding spaces (a CR before the line end included).
// A file that cannot be read, is not UTF-8 or holds a line over kMaxInputBytes is a failure
// naming the file and the line.
Expected<QList<InputLine>> readInputFile(const QString& path);
// The blogs of a file's lines (see blogInput()); a line that names none fails, the failure
// prefixed with where it stands.
Expected<QList<BlogInput>> blogsOfFile(const QString& path, const QString& givenHost);

// The inputs typed in one field: separated by spaces, control characters or commas (ASCII or
// full width), empty ones left out. Neither a user name nor an address holds any of them.
QStringList splitInputs(QStringView field);

// The blogs, each once: user names that differ only in case are one blog (one folder), so
// later spellings are dropped, each with a line for the log. One user name on two hosts (a blog
// without a host of its own being on `defaultHost`) is two blogs that would share one folder:
// refused, naming both addresses and then `remedy`, what the program offers against it.
Expected<QList<BlogInput>> eachOnce(const QList<BlogInput>& blogs, const QString& defaultHost,
                                    QStringList& dropped, const QString& remedy);

}  // namespace korvelin
