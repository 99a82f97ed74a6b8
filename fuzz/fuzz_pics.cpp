// SPDX-License-Identifier: GPL-3.0-or-later
// Album-page extraction: every link is the photo host followed by text without a double quote.
#include <cstdlib>

#include "service/Extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString host = QStringLiteral("http://p.test");
    for (const QString& link : korvelin::extract::pictureLinks(page, host))
        if (!link.startsWith(host) || link.mid(host.size()).contains(u'"')) std::abort();
    return 0;
}
