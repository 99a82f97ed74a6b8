// SPDX-License-Identifier: GPL-3.0-or-later
#include "warc/WarcRecord.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <QDateTime>
#include <QUuid>
#include <cerrno>
#include <mutex>
#include <vector>

#include "util/SystemError.h"

namespace korvelin::warc {

QByteArray base32(QByteArrayView bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    out.reserve((bytes.size() + 4) / 5 * 8);
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | uchar(c);
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
    while (out.size() % 8 != 0) out += '=';
    return out;
}

QByteArray digestField(QCryptographicHash& sha1) {
    return "sha1:" + base32(sha1.result());
}

QByteArray dateField(qint64 microsecondsUtc) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(microsecondsUtc / 1000, Qt::UTC);
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '.' +
           QByteArray::number(microsecondsUtc % 1'000'000).rightJustified(6, '0') + 'Z';
}

QByteArray timestamp14(qint64 microsecondsUtc) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(microsecondsUtc / 1000, Qt::UTC);
    return time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

namespace {
bool isControl(char c) {
    return uchar(c) < 0x20 || uchar(c) == 0x7f;
}
}  // namespace

QByteArray uriField(QByteArrayView address) {
    QByteArray out;
    out.reserve(address.size());
    for (const char c : address) {
        if (isControl(c) || c == ' ')
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QByteArray textField(QByteArrayView text) {
    QByteArray out = text.toByteArray();
    for (char& c : out)
        if (isControl(c)) c = ' ';
    return out;
}

QByteArray newRecordId() {
    return "<urn:uuid:" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '>';
}

Outcome Body::forEachBlock(const std::function<void(QByteArrayView)>& each) const {
    if (inMemory()) {
        each(bytes_);
        return Done{};
    }
    // Read through the descriptor itself: reopening it by name needs /proc, which containers
    // and chroots may lack, and the name may be gone.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return Failure{QStringLiteral("body file: %1").arg(systemReason(errno))};
    if ((flags & O_ACCMODE) == O_WRONLY)
        return Failure{QStringLiteral("body file: open for writing only, cannot be read back")};
    constexpr qint64 kBlock = 1024 * 1024;
    QByteArray block(qsizetype(std::min(kBlock, std::max<qint64>(size_, 1))), Qt::Uninitialized);
    Outcome result = Done{};
    for (qint64 done = 0; done < size_;) {
        const ssize_t n =
            ::pread(fd_, block.data(), size_t(std::min<qint64>(block.size(), size_ - done)),
                    off_t(offset_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            result =
                Failure{QStringLiteral("body file: %1")
                            .arg(n < 0 ? systemReason(errno)
                                       : QStringLiteral("shorter than its %1 bytes").arg(size_))};
            break;
        }
        each(QByteArrayView(block.constData(), n));
        done += n;
    }
    return result;
}

struct GzipMember::Stream {
    z_stream z{};
    int level = 0;
};

namespace {

// A deflate state is some 270 KiB, allocated and cleared: made afresh for every record, it cost
// more than compressing a page, mostly in the kernel. States are reset and used again; the pool
// holds no more than were ever in use at once, up to a few.
class StreamPool {
public:
    std::unique_ptr<GzipMember::Stream> take(int level) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = spare_.begin(); it != spare_.end(); ++it) {
                if ((*it)->level != level) continue;
                std::unique_ptr<GzipMember::Stream> stream = std::move(*it);
                spare_.erase(it);
                if (deflateReset(&stream->z) == Z_OK) return stream;
                deflateEnd(&stream->z);
                break;
            }
        }
        auto stream = std::make_unique<GzipMember::Stream>();
        stream->level = level;
        // 15 + 16: a gzip header and trailer around the deflate stream.
        if (deflateInit2(&stream->z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return nullptr;
        return stream;
    }

    void give(std::unique_ptr<GzipMember::Stream> stream) {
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
    std::vector<std::unique_ptr<GzipMember::Stream>> spare_;
};

StreamPool& streams() {
    static StreamPool pool;
    return pool;
}

}  // namespace

GzipMember::GzipMember(int level, Sink sink)
    : z_(streams().take(level)), sink_(std::move(sink)), ok_(z_ != nullptr) {}

GzipMember::~GzipMember() {
    if (z_) streams().give(std::move(z_));
}

bool GzipMember::add(QByteArrayView bytes) {
    return run(bytes, Z_NO_FLUSH);
}

bool GzipMember::finish() {
    return run({}, Z_FINISH);
}

bool GzipMember::run(QByteArrayView bytes, int flush) {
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

}  // namespace korvelin::warc
