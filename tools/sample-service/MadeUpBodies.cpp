// SPDX-License-Identifier: GPL-3.0-or-later
#include "MadeUpBodies.h"

#include <zlib.h>

namespace korvelin::sample {

// Makes filler text and compresses bodies, whole or as a stream. The deflater hands its output to
// a sink that appends to out_; push() returns what gathered there, and encode() is one finishing
// push.
const std::string& fillerBlock() {
    static const std::string block = [] {
        std::string b;
        const std::string line = "<p>0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
        while (b.size() < kBlock) b += line;
        // The loop stops past the mark: 1425 lines of 46 bytes make 65550, so 14 bytes are cut.
        b.resize(kBlock);
        return b;
    }();
    return block;
}

Encoder::Encoder(bool gzip)
    : deflater_(Z_BEST_COMPRESSION, gzip ? Deflater::Framing::Gzip : Deflater::Framing::Zlib,
                [this](QByteArrayView bytes) {
                    out_.append(bytes.data(), size_t(bytes.size()));
                    return true;
                }) {}

std::string Encoder::push(const char* data, size_t size, bool finish) {
    out_.clear();
    deflater_.add(QByteArrayView(data, qsizetype(size)));
    if (finish) deflater_.finish();
    // Moving out_ out leaves it empty; the pieces joined in push order form the stream, complete
    // only after a push with finish set.
    return std::exchange(out_, {});
}

bool compresses(const QByteArray& encoding) {
    return encoding == "gzip" || encoding == "deflate";
}

std::string encode(const std::string& body, const QByteArray& encoding) {
    if (!compresses(encoding)) return body;
    return Encoder(encoding == "gzip").push(body.data(), body.size(), true);
}

}  // namespace korvelin::sample
