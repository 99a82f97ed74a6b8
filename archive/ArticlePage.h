// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "util/Expected.h"

namespace korvelin {

// The longest file name the file system takes, in bytes.
inline constexpr int kMaxFileNameBytes = 255;

// File name stem of a numbered title: "*/\:?" and the double quote removed, "<" and ">" turned
// into "(" and ")", "|" removed, "#" spelled "Sharp"; then NUL removed and the stem cut at a
// character boundary so that "{stem}.html" fits in kMaxFileNameBytes.
QString fileNameStem(QStringView numberedTitle);

// The standalone UTF-8 page of one article: XHTML doctype, the title unescaped, the body as
// extracted, CR LF line ends, nothing after "</html>".
QByteArray articlePageBytes(QStringView title, QStringView body);

// Whether a saved page is whole: it ends with its foot, "\r\n</body>\r\n</html>", perhaps
// followed by line ends and spaces an editor added.
bool isCompletePage(const QByteArray& page);

// The title a saved page holds between "<title>" and "</title>"; empty when there is none.
QString titleOfPage(const QByteArray& page);
// The same of the page file at `path`, read from its head only; empty when there is none or
// the file cannot be read.
QString titleOfSavedPage(const QString& path);

// The body of a whole saved page, as articlePageBytes() put it between "<body>" and "</body>";
// nothing for a page that is not whole.
std::optional<QString> bodyOfPage(const QByteArray& page);
// A whole saved page with another body: the head and the foot stay byte for byte.
QByteArray withBody(const QByteArray& page, QStringView body);

// The k-th name for a stem: the stem itself for k = 1, else "{stem} (k)" with the stem cut so
// that "{name}.html" still fits in kMaxFileNameBytes.
QString numberedStem(const QString& stem, int k);

struct SavedPage {
    QString stem;          // the file actually named: {stem}.html
    bool existed = false;  // that file held this very page already and was kept
};

// Whether a file is an article page as articlePageBytes() ends one; an empty or cut page (a
// crash before it reached the disk) is not.
bool isCompleteArticlePage(const QString& path);

// The address of the article the record gives a page file's name to; nothing when none.
using NameOwner = std::function<std::optional<QString>(const QString& fileName)>;

// Called with a file name and the page's bytes before the page is written under that name; its
// failure is the write's, and nothing is written.
using BeforeWrite = std::function<Outcome(const QString& fileName, QByteArrayView page)>;

// Writes the article at `address` into htmlDir under the first of its stem's names (see
// numberedStem) that no other article owns (`ownerOf`) and whose file is free, already holds
// exactly these bytes, or holds a cut copy of them (a crash while they were written). A page is a
// pure function of title and body, so equal bytes mean the same article saved again. Any other
// file (a page saved before, a page the user edited, anything else) is never touched: the
// article takes the next name. Never leaves a partial file behind. `beforeWrite` is told of
// each name tried.
Expected<SavedPage> writeArticlePage(const QString& content, const QString& title,
                                     const QString& htmlDir, const QString& address = {},
                                     const NameOwner& ownerOf = {},
                                     const BeforeWrite& beforeWrite = {});

}  // namespace korvelin
