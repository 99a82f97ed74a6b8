// SPDX-License-Identifier: GPL-3.0-or-later
// Reading img sources and local links from saved or served pages: every value found lies in the
// page, and once every web picture is pointed at its kept copy, reading the page again finds the
// same tags, all of them kept.
#include <QSet>
#include <cstdlib>

#include "archive/ArticlePictures.h"
#include "archive/HtmlAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvelin;
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<AttributeValue> sources = attributeValues(page, u"img", u"src");
    for (const AttributeValue& s : sources)
        if (s.start < 0 || s.length < 0 || s.start + s.length > page.size()) std::abort();
    for (const AttributeValue& href : attributeValues(page, u"a", u"href"))
        (void)localLinkTarget(href.value);

    const QList<WebPicture> pictures = webPictures(page, QStringLiteral("http://h.test/a/b.html"));
    QSet<QString> all;
    for (const WebPicture& p : pictures) all.insert(p.address);
    const QString kept = withKeptPictures(page, pictures, all);
    if (attributeValues(kept, u"img", u"src").size() != sources.size()) std::abort();
    if (!webPictures(kept, QStringLiteral("http://h.test/a/b.html")).isEmpty()) std::abort();
    return 0;
}
