// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <functional>
#include <memory>

namespace korvelin {

// zlib compression as bytes are added, in gzip framing (one gzip member, as every record of a
// .warc.gz is) or zlib framing (an HTTP "deflate" body).
class Deflater {
public:
    enum class Framing { Gzip, Zlib };
    // Compressed bytes go to `sink` as they come; a sink returning false ends the stream.
    using Sink = std::function<bool(QByteArrayView)>;
    // `level`: a zlib level; 0 for payloads that are compressed already (pictures).
    Deflater(int level, Framing framing, Sink sink);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool add(QByteArrayView bytes);
    bool finish();  // the stream's end and its trailer

    struct Stream;  // a deflate state, used again by later streams

private:
    bool run(QByteArrayView bytes, int flush);
    std::unique_ptr<Stream> z_;
    Sink sink_;
    bool ok_ = true;
};

}  // namespace korvelin
