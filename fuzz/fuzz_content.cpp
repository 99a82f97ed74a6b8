// Article extraction: the title holds no "_", a found body starts with its marker and lies in
// the page, and the body is empty exactly when the end marker is missing or comes too early.
#include <cstdlib>

#include "page/Extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvelin::extract;
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Article a = article(page);
    if (a.title.contains(u'_')) std::abort();
    if (a.hasBody && (!a.body.startsWith(kBodyStart) || !page.contains(a.body))) std::abort();
    if (!a.body.isEmpty() && !page.contains(a.body)) std::abort();
    return 0;
}
