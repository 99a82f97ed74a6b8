// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/Deflater.h"

#include <zlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace korvelin {

struct Deflater::Stream {
    z_stream z{};
    int level = 0;
    Framing framing = Framing::Gzip;
};

namespace {

// A deflate state is some 270 KiB, allocated and cleared: made afresh for every stream (a web
// archive makes one per record), it cost more than compressing a page, mostly in the kernel.
// States are reset and used again; the pool holds no more than were ever in use at once, up to
// a few.
class StreamPool {
public:
    std::unique_ptr<Deflater::Stream> take(int level, Deflater::Framing framing) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = spare_.begin(); it != spare_.end(); ++it) {
                if ((*it)->level != level || (*it)->framing != framing) continue;
                std::unique_ptr<Deflater::Stream> stream = std::move(*it);
                spare_.erase(it);
                if (deflateReset(&stream->z) == Z_OK) return stream;
                deflateEnd(&stream->z);
                break;
            }
        }
        auto stream = std::make_unique<Deflater::Stream>();
        stream->level = level;
        stream->framing = framing;
        // 15 + 16: a gzip header and trailer around the deflate stream; 15: zlib's.
        const int windowBits = framing == Deflater::Framing::Gzip ? 15 + 16 : 15;
        if (deflateInit2(&stream->z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return nullptr;
        return stream;
    }

    void give(std::unique_ptr<Deflater::Stream> stream) {
        {
            std::lock_guard lock(mutex_);
            if (spare_.size() < kMostSpare) {
                spare_.push_back(std::move(stream));
                return;
            }
        }
        deflateEnd(&stream->z);
    }

    ~StreamPool() {
        for (auto& stream : spare_) deflateEnd(&stream->z);
    }

private:
    static constexpr size_t kMostSpare = 4;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Deflater::Stream>> spare_;
};

StreamPool& streams() {
    static StreamPool pool;
    return pool;
}

}  // namespace

Deflater::Deflater(int level, Framing framing, Sink sink)
    : z_(streams().take(level, framing)), sink_(std::move(sink)), ok_(z_ != nullptr) {}

Deflater::~Deflater() {
    if (z_) streams().give(std::move(z_));
}

bool Deflater::add(QByteArrayView bytes) {
    return run(bytes, Z_NO_FLUSH);
}

bool Deflater::finish() {
    return run({}, Z_FINISH);
}

bool Deflater::run(QByteArrayView bytes, int flush) {
    if (!ok_) return false;
    char out[64 * 1024];
    z_stream& z = z_->z;
    // zlib counts in uInt: feed a huge view in slices.
    const char* next = bytes.data();
    qint64 left = bytes.size();
    do {
        const uInt slice = uInt(std::min<qint64>(left, 1 << 30));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
        z.avail_in = slice;
        next += slice;
        left -= slice;
        const int mode = left > 0 ? Z_NO_FLUSH : flush;
        int status = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            status = deflate(&z, mode);
            if (status == Z_STREAM_ERROR) return ok_ = false;
            const qsizetype produced = qsizetype(sizeof out - z.avail_out);
            if (produced > 0 && !sink_(QByteArrayView(out, produced))) return ok_ = false;
        } while (z.avail_out == 0 || (mode == Z_FINISH && status != Z_STREAM_END));
    } while (left > 0);
    return true;
}

}  // namespace korvelin
