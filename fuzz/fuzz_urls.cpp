// SPDX-License-Identifier: GPL-3.0-or-later
// List-page extraction: every address is on the blog host (the host, then a path, query or
// nothing) and holds no double quote.
#include <cstdlib>

#include "service/Extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString host = QStringLiteral("http://blog.test");
    const QString list = host + QStringLiteral("/u/blog/index/0");
    for (const QString& link : korvelin::extract::articleLinks(page, host, list).addresses) {
        if (!link.startsWith(host) || link.mid(host.size()).contains(u'"')) std::abort();
        const QStringView rest = QStringView(link).mid(host.size());
        if (!rest.isEmpty() && rest[0] != u'/' && rest[0] != u'?' && rest[0] != u'#') std::abort();
    }
    return 0;
}
