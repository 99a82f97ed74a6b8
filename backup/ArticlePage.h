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

struct SavedPage {
    QString stem;          // the file actually named: {stem}.html
    bool existed = false;  // a page of that name was there already and was kept
};

// Whether a file is an article page as articlePageBytes() ends one; an empty or cut page (a
// crash before it reached the disk) is not.
bool isCompleteArticlePage(const QString& path);

// Writes {htmlDir}/{stem}.html unless a complete page is there; never leaves a partial file
// behind.
Expected<SavedPage> SaveHTML(const QString& content, const QString& title, const QString& htmlDir);

}  // namespace korvelin
