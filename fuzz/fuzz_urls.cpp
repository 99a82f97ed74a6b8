// List-page extraction: every link is the blog host followed by text without a double quote.
#include <cstdlib>

#include "page/Extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString host = QStringLiteral("http://blog.test");
    for (const QString& link : korvelin::extract::articleLinks(page, host))
        if (!link.startsWith(host) || link.mid(host.size()).contains(u'"')) std::abort();
    return 0;
}
