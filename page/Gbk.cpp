// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/Gbk.h"

#include <unicode/ucnv.h>

#include <QStringDecoder>
#include <memory>
#include <stdexcept>

#include "util/GbkDecode.h"

namespace korvelin {

namespace {

// Lets unique_ptr close the converter through ICU, both when its thread ends and when setup is
// left early.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per thread: ICU converters keep state and must not be shared.
UConverter* cp936() {
    // Runs on a thread's first call; if it throws, the variable stays uninitialised and the next
    // call tries again.
    thread_local Converter converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        Converter c(ucnv_open("windows-936-2000", &status));
        if (U_FAILURE(status) || !c) throw std::runtime_error("ICU has no GBK converter");
        // Unmappable characters on the way out become '?', as Windows does.
        status = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &status);
        return c;
    }();
    // Drops whatever state the last conversion left, so each caller starts afresh.
    ucnv_reset(converter.get());
    return converter.get();
}

}  // namespace

QString decodeGbk(QByteArrayView bytes) {
    return gbkToText(bytes);
}

// An empty result means either empty input or a failed conversion.
QByteArray encodeGbk(QStringView text) {
    if (text.isEmpty()) return {};
    UConverter* conv = cp936();
    // At most two bytes per UTF-16 unit plus the closing NUL: 3 units reserve 7 bytes.
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_fromUChars(conv, out.data(), int32_t(out.size()),
                        reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
    if (U_FAILURE(status)) return {};
    out.truncate(n);
    return out;
}

// Escapes the GBK bytes, not the characters: U+4E2D becomes "%D6%D0".
QByteArray percentEncodeGbk(QStringView text) {
    return encodeGbk(text).toPercentEncoding();
}

// UTF-8 goes first because its strict form exposes GBK text as an error. hasError() means
// something only after the conversion into `text`.
QString decodeUtf8OrGbk(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? decodeGbk(bytes) : text;
}

}  // namespace korvelin
