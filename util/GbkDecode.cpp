// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/GbkDecode.h"

#include <unicode/ucnv.h>

#include <array>
#include <memory>
#include <vector>

namespace korvelin {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
constexpr unsigned kLeads = kLastLead - kFirstLead + 1;
// A pair the converter does not read as one character: the lead byte stands alone and the
// next byte is read afresh. U+FFFF is a noncharacter no GBK byte pair maps to.
constexpr char16_t kSplit = 0xFFFF;

// What the converter makes of every byte alone (at the end of the input) and of every lead
// byte followed by any byte.
struct Table {
    std::array<char16_t, 256> single{};
    std::array<char16_t, 256> leadBeforeSplit{};
    std::vector<char16_t> pairs = std::vector<char16_t>(kLeads * 256);
};

// What the converter makes of `lead` followed by each byte, each pair as it reads alone. One
// call reads all 256 pairs, told apart by where each character starts; when one could have run
// into the next pair, each pair is read by a call of its own.
std::array<QString, 256> pairsOf(unsigned lead) {
    std::array<QString, 256> texts;
    char source[512];
    for (unsigned trail = 0; trail < 256; ++trail) {
        source[2 * trail] = char(lead);
        source[2 * trail + 1] = char(trail);
    }
    UChar units[512];
    int32_t offsets[512];
    bool apart = true;
    if (UConverter* conv = gbkConverter()) {
        UChar* out = units;
        const char* in = source;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(conv, &out, units + 512, &in, source + 512, offsets, true, &status);
        apart = U_SUCCESS(status) && in == source + 512;
        for (const UChar* u = units; apart && u < out; ++u) {
            const int32_t at = offsets[u - units];
            // A character starting at a trail byte that is also a lead byte may take the next
            // pair's lead with it.
            apart =
                at >= 0 && at < 512 &&
                (at % 2 == 0 || uchar(source[at]) < kFirstLead || uchar(source[at]) > kLastLead);
            if (apart) texts[size_t(at / 2)].append(QChar(*u));
        }
    }
    if (apart) return texts;
    for (unsigned trail = 0; trail < 256; ++trail) {
        const char pair[2] = {char(lead), char(trail)};
        texts[trail] = gbkToTextByConverter(QByteArrayView(pair, 2));
    }
    return texts;
}

// Null when the converter does not behave as a pure double-byte code page, so that the table
// could differ from it: then the converter is used itself.
std::unique_ptr<Table> buildTable() {
    auto table = std::make_unique<Table>();
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString one = gbkToTextByConverter(QByteArrayView(&byte, 1));
        if (one.size() != 1) return nullptr;
        table->single[b] = one[0].unicode();
    }
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        bool leadSeen = false;
        const std::array<QString, 256> texts = pairsOf(lead);
        for (unsigned trail = 0; trail < 256; ++trail) {
            const QString& text = texts[trail];
            char16_t& entry = table->pairs[(lead - kFirstLead) * 256 + trail];
            if (text.size() == 1 && text[0].unicode() != kSplit && !text[0].isSurrogate()) {
                entry = text[0].unicode();
                continue;
            }
            // The lead alone, then the trail as it reads alone.
            if (text.size() != 2 || text[1].unicode() != table->single[trail]) return nullptr;
            if (leadSeen && text[0].unicode() != table->leadBeforeSplit[lead]) return nullptr;
            table->leadBeforeSplit[lead] = text[0].unicode();
            leadSeen = true;
            entry = kSplit;
        }
    }
    return table;
}

const Table* table() {
    static const std::unique_ptr<Table> made = buildTable();
    return made.get();
}

}  // namespace

// One converter per thread: ICU converters keep state and must not be shared.
UConverter* gbkConverter() {
    thread_local Converter converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        Converter c(ucnv_open("windows-936-2000", &status));
        if (U_FAILURE(status)) return Converter();
        status = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &status);
        return c;
    }();
    if (converter) ucnv_reset(converter.get());
    return converter.get();
}

QString gbkToTextByConverter(QByteArrayView bytes) {
    UConverter* conv = bytes.isEmpty() ? nullptr : gbkConverter();
    if (!conv) return QString::fromLatin1(bytes);
    QString out(bytes.size(), Qt::Uninitialized);  // never more units than bytes
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return QString(bytes.size(), QChar::ReplacementCharacter);
    out.truncate(n);
    return out;
}

void prepareGbkTable() {
    (void)table();
}

QString gbkToText(QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    const Table* t = table();
    if (!t) return gbkToTextByConverter(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            *o++ = char16_t(b);
            ++p;
        } else if (b >= kFirstLead && b <= kLastLead && end - p >= 2) {
            const char16_t c = t->pairs[(b - kFirstLead) * 256 + p[1]];
            if (c != kSplit) {
                *o++ = c;
                p += 2;
            } else {
                *o++ = t->leadBeforeSplit[b];
                ++p;
            }
        } else {
            *o++ = t->single[b];
            ++p;
        }
    }
    out.truncate(o - begin);
    return out;
}

}  // namespace korvelin
