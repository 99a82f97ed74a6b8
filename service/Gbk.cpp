// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/Gbk.h"

#include <unicode/ucnv.h>

#include <QStringDecoder>

#include "util/GbkDecode.h"

namespace korvelin {

// Decodes GBK through gbkToText and encodes it through an ICU converter; percent-encoding works on
// the encoder's bytes.
QString decodeGbk(QByteArrayView bytes) {
    return gbkToText(bytes);
}

// An empty result stands for empty text, a missing converter or a failed conversion alike.
QByteArray encodeGbk(QStringView text) {
    if (text.isEmpty()) return {};
    UConverter* conv = gbkConverter();
    if (!conv) return {};
    // GBK takes at most two bytes per UTF-16 unit; the extra byte leaves room for the NUL that ICU
    // appends and does not count in n.
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_fromUChars(conv, out.data(), int32_t(out.size()),
                        reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
    if (U_FAILURE(status)) return {};
    out.truncate(n);
    return out;
}

QByteArray percentEncodeGbk(QStringView text) {
    return encodeGbk(text).toPercentEncoding();
}

QString decodeUtf8OrGbk(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs in this conversion to QString, so hasError() means something only
    // afterwards.
    QString text = utf8(bytes);
    return utf8.hasError() ? decodeGbk(bytes) : text;
}

}  // namespace korvelin
