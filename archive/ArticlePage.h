#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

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

// Whether a saved page is whole: it ends with its foot, "\r\n</body>\r\n</html>".
bool isCompletePage(const QByteArray& page);

// The title a saved page holds between "<title>" and "</title>"; empty when there is none.
QString titleOfPage(const QByteArray& page);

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

// Writes the article's page into htmlDir under the first of its stem's names (see numberedStem)
// that is free, holds an incomplete page, or already holds exactly these bytes. A page is a pure
// function of title and body, so equal bytes mean the same article saved again; any other
// complete page stays untouched and the article takes the next name. An incomplete page (cut by
// a crash) is written again. Never leaves a partial file behind.
Expected<SavedPage> writeArticlePage(const QString& content, const QString& title,
                                     const QString& htmlDir);

}  // namespace korvelin
