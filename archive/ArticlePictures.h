// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include "archive/HtmlAttributes.h"

namespace korvelin {

// A picture an article shows that lives on the web: its src and its absolute address.
struct WebPicture {
    AttributeValue source;  // the img tag's src
    QString address;        // http or https, without a fragment, fully percent-encoded
};

// The pictures of `html` that a browser would fetch from the web: each src resolved against
// the article's address, http and https only. Sources already kept (pictures/…) are not
// among them.
QList<WebPicture> webPictures(QStringView html, const QString& articleUrl);

// Whether an src points at a kept picture: "pictures/{name}".
bool isKeptPictureSource(QStringView value);

// The kept pictures a page shows, as their sources "pictures/{name}" (relative to html/), in
// text order.
QStringList keptPictureFiles(QStringView html);

// The name a picture is kept under: the SHA-1 of its address in hex, then the extension of the
// address's last path segment when it is 1 to 8 letters or digits (lower-cased). Stable across
// runs and safe in any file system.
QString pictureFileName(const QString& address);

// The html with the src of every picture in `kept` (by address) pointing at its local copy,
// and the src of every other web picture written as its absolute address. Nothing else changes.
QString withKeptPictures(QStringView html, const QList<WebPicture>& pictures,
                         const QSet<QString>& kept);

}  // namespace korvelin
