// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlogList.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <cstdio>
#include <optional>

#include "run/UserName.h"
#include "service/ServiceAddress.h"
#include "util/Lines.h"

namespace korvelin {

namespace {

// Turns what a user typed or listed in a file into blogs, refusing bad input with a message that
// can be shown as it is. A file goes through readAll() for its bytes, readInputFile() for its
// trimmed lines and blogInput() for each blog; a field is cut up by splitInputs() instead.
// eachOnce() then works on the finished list, as it needs the hosts that blogInput() took from the
// addresses. Failures come back as values, and the first one ends the reading of a file.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(BlogList)
};

// A list of every blog of a service runs to megabytes; past this it is no list.
constexpr qint64 kMaxInputFileBytes = 64 * 1024 * 1024;

Expected<QByteArray> readAll(const QString& path) {
    QFile file;
    const bool standardInput = path == u"-";
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString name = standardInput ? Text::tr("standard input") : path;
    if (!opened) return Failure{Text::tr("cannot read %1: %2").arg(name, file.errorString())};
    QByteArray bytes;
    char chunk[65536];
    // Read in chunks because a pipe has no size to ask for beforehand. The limit is tested after
    // each chunk, so at most 64 KiB beyond it are ever held.
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) return Failure{Text::tr("cannot read %1: %2").arg(name, file.errorString())};
        if (n == 0) break;
        bytes.append(chunk, n);
        if (bytes.size() > kMaxInputFileBytes)
            return Failure{Text::tr("%1 is over %2 MiB").arg(name).arg(kMaxInputFileBytes >> 20)};
    }
    return bytes;
}

}  // namespace

Expected<BlogInput> blogInput(QStringView typed, const QString& givenHost) {
    const QString text = trimUserName(typed);
    // Measured in UTF-8 bytes after trimming, not in UTF-16 units: 2000 characters of three bytes
    // each are 6000 bytes and are refused.
    if (text.toUtf8().size() > kMaxInputBytes)
        return Failure(Failure::Invalid,
                       Text::tr("a user name or address over %1 bytes").arg(kMaxInputBytes));
    BlogInput blog{text, {}};
    // Only "://" makes an input an address; HOST/USER without a scheme is judged as a user name
    // below.
    if (text.contains(u"://")) {
        const auto address = service::blogOfAddress(text);
        if (!address)
            return Failure(Failure::Invalid,
                           Text::tr("\"%1\" is no blog's address (http://HOST/USER, "
                                    "http://HOST/USER/blog, or a page under it)")
                               .arg(text));
        if (!givenHost.isEmpty() && !service::sameHost(address->host, givenHost))
            return Failure(Failure::Invalid, Text::tr("\"%1\" is on %2, not on the --blog-host %3")
                                                 .arg(text, address->host, givenHost));
        blog = {trimUserName(address->user), address->host};
        if (blog.user.isEmpty())
            return Failure(Failure::Invalid, Text::tr("\"%1\" names no user").arg(text));
    }
    // Applies to both forms, so an address cannot bring in a user name that would be refused when
    // typed alone.
    if (auto refusal = refusalOf(blog.user)) return Failure(Failure::NotAllowed, *refusal);
    return blog;
}

Expected<QList<InputLine>> readInputFile(const QString& path) {
    auto bytes = readAll(path);
    if (!bytes) return bytes.error();
    const QString name = path == u"-" ? Text::tr("standard input") : path;
    QList<InputLine> lines;
    qsizetype number = 0;
    // The lambda cannot return from this function, so it leaves its failure here for the check
    // after the walk.
    std::optional<Failure> failure;
    forEachLine(*bytes, [&](QByteArrayView raw, qsizetype) {
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        const QString where = Text::tr("%1 line %2").arg(name).arg(++number);
        // A line of 4096 bytes and its CR is 4097 long and still passes.
        if (raw.size() > kMaxInputBytes + 1) {  // a CR before the line end aside
            failure = Failure{Text::tr("%1: longer than %2 bytes").arg(where).arg(kMaxInputBytes)};
            return false;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = utf8(raw);
        if (utf8.hasError()) {
            failure = Failure{Text::tr("%1: not UTF-8").arg(where)};
            return false;
        }
        // A byte order mark before the first line would otherwise become part of a user name or
        // hide a leading "#".
        if (number == 1 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        line = trimUserName(line);
        if (!line.isEmpty() && !line.startsWith(u'#')) lines.append({line, where});
        return true;
    });
    if (failure) return *failure;
    return lines;
}

Expected<QList<BlogInput>> blogsOfFile(const QString& path, const QString& givenHost) {
    auto lines = readInputFile(path);
    if (!lines) return lines.error();
    QList<BlogInput> blogs;
    blogs.reserve(lines->size());
    for (const InputLine& line : *lines) {
        auto blog = blogInput(line.text, givenHost);
        // The code is kept and only the text gets the prefix, so a caller can still tell Invalid
        // from NotAllowed.
        if (!blog)
            return Failure(blog.error().code(),
                           line.where + QStringLiteral(": ") + blog.error().reason());
        blogs.append(*blog);
    }
    return blogs;
}

QStringList splitInputs(QStringView field) {
    QStringList inputs;
    qsizetype start = -1;
    // Runs one step past the end, where the end counts as a separator and closes the last input.
    // For "a, b", the comma at 1 closes "a", the space at 2 finds nothing open, and i = 4 closes
    // "b". The size test comes first, so field[4] is not read.
    for (qsizetype i = 0; i <= field.size(); ++i) {
        const bool separator = i == field.size() || field[i].unicode() <= 0x20 ||
                               field[i] == u',' || field[i] == u'\uFF0C';
        if (!separator && start < 0) start = i;
        if (separator && start >= 0) {
            inputs.append(field.mid(start, i - start).toString());
            start = -1;
        }
    }
    return inputs;
}

Expected<QList<BlogInput>> eachOnce(const QList<BlogInput>& blogs, const QString& defaultHost,
                                    QStringList& dropped, const QString& remedy) {
    QList<BlogInput> once;
    QHash<QString, qsizetype> seen;  // folded name: the blog kept, in `once`
    const auto hostOf = [&](const BlogInput& blog) {
        return blog.host.isEmpty() ? defaultHost : blog.host;
    };
    for (const BlogInput& blog : blogs) {
        const QString key = blog.user.toCaseFolded();
        if (const auto kept = seen.constFind(key); kept != seen.cend()) {
            const BlogInput& first = once[*kept];
            // Comparing with the kept blog is enough, since each one dropped before had the same
            // host as it.
            if (!service::sameHost(hostOf(first), hostOf(blog)))
                return Failure(Failure::Invalid,
                               Text::tr("%1 and %2 are two blogs of one user name, whose backups "
                                        "would share one folder: %3")
                                   .arg(hostOf(first) + u'/' + first.user,
                                        hostOf(blog) + u'/' + blog.user, remedy));
            dropped.append(Text::tr("%1 given again as %2: one blog, backed up once")
                               .arg(first.user, blog.user));
            continue;
        }
        // The size before the append is the index the blog is about to get. For Anna, bert, anna
        // the table holds 0 and 1, and the third is dropped in favour of the first spelling.
        seen.insert(key, once.size());
        once.append(blog);
    }
    return once;
}

}  // namespace korvelin
