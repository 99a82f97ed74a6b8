// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/GzipMember.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "util/Deflater.h"

namespace korvelin {

namespace {

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};
using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

constexpr int kMostLevel = 12;
constexpr qsizetype kOneStepMost = 1024 * 1024;

// A compressor holds its tables (200 KiB at level 1), made once: each thread keeps the ones it
// used, so that no call waits for another or allocates them afresh.
libdeflate_compressor& compressorFor(int level) {
    thread_local std::array<Compressor, kMostLevel + 1> compressors;
    Compressor& compressor = compressors[size_t(level)];
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor) throw std::bad_alloc();
    }
    return *compressor;
}

// Through zlib as the parts come: a long body is not copied whole once more.
QByteArray streamedMember(int level, std::initializer_list<QByteArrayView> parts) {
    QByteArray member;
    Deflater gzip(std::min(level, Z_BEST_COMPRESSION), Deflater::Framing::Gzip,
                  [&](QByteArrayView bytes) {
                      member += bytes;
                      return true;
                  });
    bool ok = true;
    for (QByteArrayView part : parts) ok = ok && gzip.add(part);
    if (!ok || !gzip.finish()) throw std::bad_alloc();  // zlib fails only for want of memory
    return member;
}

}  // namespace

QByteArray gzipMember(int level, std::initializer_list<QByteArrayView> parts) {
    level = std::clamp(level, 0, kMostLevel);
    qsizetype size = 0;
    for (QByteArrayView part : parts) size += part.size();
    if (size > kOneStepMost) return streamedMember(level, parts);
    libdeflate_compressor& compressor = compressorFor(level);
    // libdeflate takes its input whole: the parts are copied once into one buffer.
    QByteArray joined;
    joined.reserve(size);
    for (QByteArrayView part : parts) joined.append(part);
    QByteArray member(qsizetype(libdeflate_gzip_compress_bound(&compressor, size_t(size))),
                      Qt::Uninitialized);
    const size_t written = libdeflate_gzip_compress(&compressor, joined.constData(), size_t(size),
                                                    member.data(), size_t(member.size()));
    // Never short with room for the bound; an empty member would be a record lost unseen.
    if (written == 0) qFatal("gzip: libdeflate wrote nothing");
    member.truncate(qsizetype(written));
    return member;
}

}  // namespace korvelin
