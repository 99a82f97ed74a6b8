// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace korvelin {

// Whether a Content-Type value declares the UTF-8 charset ("text/html; charset=utf-8").
bool declaresUtf8(QByteArrayView contentType);

// The text of a fetched page. The service writes GBK (code page 936), and so does every page
// that does not say otherwise; a page is read as UTF-8 only when its Content-Type declares
// charset=utf-8 and its bytes are valid UTF-8, so a page that lies about UTF-8 still reads as
// GBK.
QString decodePage(QByteArrayView bytes, QByteArrayView contentType);

}  // namespace korvelin
