// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes decode without a crash, to no more UTF-16 units than bytes, and encode back.
#include <cstdlib>

#include "service/Gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = korvelin::decodeGbk(bytes);
    if (text.size() > bytes.size()) std::abort();
    (void)korvelin::encodeGbk(text);
    return 0;
}
