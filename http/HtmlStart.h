// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvelin {

// Tells, from a body's first bytes as they arrive, whether it is an HTML document: after an
// optional UTF-8 byte order mark and whitespace it begins with "<!DOCTYPE html", "<html",
// "<head" or "<body" (any case). A picture never does; an error page served as one does.
class HtmlStart {
public:
    // Looks at the next bytes of the body; once decided, further bytes change nothing.
    void feed(QByteArrayView bytes);
    bool isHtml() const { return html_; }

    // Whether a Content-Type names an HTML page ("text/html", parameters aside).
    static bool isHtmlType(QByteArrayView contentType);

private:
    qint64 seen_ = 0;
    QByteArray start_;  // the bytes after the mark and whitespace, while they may begin a marker
    bool decided_ = false;
    bool html_ = false;
};

}  // namespace korvelin
