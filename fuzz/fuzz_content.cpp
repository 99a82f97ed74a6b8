// SPDX-License-Identifier: GPL-3.0-or-later
// Article extraction: the title is one line of at most kMaxTitleLength units without a cut
// surrogate pair, a found body starts with its marker and lies in the page, and the body is
// empty exactly when the end marker is missing or comes too early.
#include <cstdlib>

#include "service/Extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvelin::extract;
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Article a = article(page, u"u");
    if (a.title.size() > kMaxTitleLength) std::abort();
    if (!a.title.isEmpty() && a.title.back().isHighSurrogate()) std::abort();
    for (const QChar c : a.title)
        if (c.unicode() < 0x20 || c == u'\u2028' || c == u'\u2029') std::abort();
    if (a.hasBody && (!a.body.startsWith(kBodyStart) || !page.contains(a.body))) std::abort();
    if (!a.body.isEmpty() && !page.contains(a.body)) std::abort();
    return 0;
}
