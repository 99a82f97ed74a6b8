// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultAnswers.h"

#include <QUrl>
#include <algorithm>
#include <memory>

#include "Connections.h"
#include "MadeUpBodies.h"
#include "service/Gbk.h"

namespace korvelin::sample {

namespace {

// The page's body taken out of `res`, and its type: a provider then sends it its own way.
std::pair<std::shared_ptr<std::string>, std::string> takeBody(httplib::Response& res) {
    // The body lives on the heap under shared ownership because httplib calls a content provider
    // after the handler has returned, when locals are gone.
    auto body = std::make_shared<std::string>(std::move(res.body));
    std::string type = res.get_header_value("Content-Type");
    res.body.clear();
    // set_content_provider adds a Content-Type without removing an earlier one, so leaving this
    // header would send it twice.
    res.headers.erase("Content-Type");
    return {std::move(body), std::move(type)};
}

// Sends the first half of `full` and ends.
bool firstHalf(const std::string& full, size_t offset, httplib::DataSink& sink) {
    // httplib calls again while the answer is incomplete. For a 1000-byte body the first call
    // sends 500 bytes and the second arrives with offset 500, where false makes httplib give up
    // the connection.
    if (offset > 0) return false;
    sink.write(full.data(), full.size() / 2);
    return true;
}

}  // namespace

// Changes an answer that `res` already holds. The kinds handled here are those for which replace()
// returns false.
void FaultAnswers::alter(const Fault& fault, httplib::Response& res) {
    // Read before the switch, since takeBody() erases the header and Drip still needs the type.
    const std::string type = res.get_header_value("Content-Type");
    switch (fault.kind) {
        case Fault::Kind::InvalidGbk: {
            // Invalid lead/trail pairs right after <title>, the rest of the page intact.
            std::string body = res.body;
            const auto at = body.find("<title>");
            // 7 is the length of "<title>": a tag found at 12 puts the bytes at 19. A page without
            // a title gets them at its very start.
            body.insert(at == std::string::npos ? 0 : at + 7, "\x81\x7F\xFF\x80");
            res.set_content(body, "text/html");
            break;
        }
        case Fault::Kind::SetCookie:
            res.set_header("Set-Cookie", "SID=0123456789ABCDEF; path=/");
            break;
        case Fault::Kind::LongHeader:
            // A negative size would wrap to an enormous size_t, so it is clamped to an empty
            // value.
            res.set_header("X-Filler", std::string(size_t(std::max<qint64>(0, fault.size)), 'a'));
            break;
        case Fault::Kind::Drip: {
            const std::shared_ptr<std::string> full = takeBody(res).first;
            const int interval = fault.intervalMs;
            res.set_content_provider(
                full->size(), type,
                [this, full, interval](size_t offset, size_t, httplib::DataSink& sink) {
                    // One byte per call, each after its pause: 200 bytes at 50 ms take at least 10
                    // seconds. A false from pause() ends the answer early.
                    return stop_.pause(std::chrono::milliseconds(interval)) &&
                           sink.write(full->data() + offset, 1);
                });
            break;
        }
        case Fault::Kind::Encoded:
            res.set_content(encode(res.body, fault.encoding), type);
            res.set_header("Content-Encoding", fault.encoding.toStdString());
            break;
        case Fault::Kind::Utf8Page: {
            QByteArray utf8 = decodeGbk(QByteArray::fromStdString(res.body)).toUtf8();
            // Keeps the page's own declaration in step with its new bytes. The match is exact and
            // case-sensitive, so a charset spelt otherwise stays as it was.
            utf8.replace("charset=gb2312", "charset=utf-8");
            res.set_content(utf8.toStdString(), "text/html; charset=utf-8");
            break;
        }
        case Fault::Kind::MislabelledGbk:
            // The bytes stay as they are; only the header's charset changes.
            res.set_content(res.body, "text/html; charset=utf-8");
            break;
        default:
            break;
    }
}

// A negative size means a body without end. `declareLength` counts only for a finite, uncompressed
// body; the rest goes out chunked, as its final length is unknown when the headers are sent.
void FaultAnswers::madeUpBody(const Fault& fault, const std::string& type, httplib::Response& res) {
    const qint64 size = fault.size;
    if (!fault.encoding.isEmpty()) res.set_header("Content-Encoding", fault.encoding.toStdString());
    if (size >= 0 && fault.declareLength && !compresses(fault.encoding)) {
        res.set_content_provider(
            size_t(size), type, [](size_t, size_t length, httplib::DataSink& sink) {
                // `length` is what remains, so the last write is cut to fit: two and a half blocks
                // go out as two full ones and a half.
                return sink.write(fillerBlock().data(), std::min(kBlock, length));
            });
        return;
    }
    // Shared pointers let the deflater and the count persist from one provider call to the next.
    std::shared_ptr<Encoder> deflater;
    if (compresses(fault.encoding)) deflater = std::make_shared<Encoder>(fault.encoding == "gzip");
    auto produced = std::make_shared<qint64>(0);  // bytes before compression
    res.set_chunked_content_provider(
        type, [this, size, deflater, produced](size_t, httplib::DataSink& sink) {
            if (stop_.stopping()) return false;
            const size_t n =
                size < 0 ? kBlock : size_t(std::min<qint64>(qint64(kBlock), size - *produced));
            *produced += qint64(n);
            // Size 0 is already last on the first call, with n = 0; an endless body never gets
            // here.
            const bool last = size >= 0 && *produced >= size;
            if (deflater) {
                const std::string out = deflater->push(fillerBlock().data(), n, last);
                // The deflater may hold input back and return nothing yet. A zero-length chunk
                // would mean the end in chunked coding, so nothing is written then.
                if (!out.empty() && !sink.write(out.data(), out.size())) return false;
            } else if (n > 0 && !sink.write(fillerBlock().data(), n)) {
                return false;
            }
            // Writes the terminating chunk, so it must follow the last data.
            if (last) sink.done();
            return true;
        });
}

// True means the fault has dealt with the request itself; false leaves `res` untouched.
bool FaultAnswers::replace(const Fault& fault, const httplib::Request& req,
                           const std::string& target, httplib::Response& res) {
    switch (fault.kind) {
        case Fault::Kind::Status:
            res.status = fault.status;
            // Zero is still sent; only a negative value omits the header.
            if (fault.retryAfterSeconds >= 0)
                res.set_header("Retry-After", std::to_string(fault.retryAfterSeconds));
            res.set_content("<html><body>error</body></html>", "text/html");
            return true;
        case Fault::Kind::Redirect:
            res.status = 302;
            res.set_header("Location", fault.location.toStdString());
            return true;
        case Fault::Kind::Body:
            res.set_content(fault.body.toStdString(), "text/html");
            return true;
        case Fault::Kind::Huge:
            madeUpBody(fault, site_.contentTypeOf(target), res);
            return true;
        case Fault::Kind::Endless: {
            Fault endless = fault;
            // Forces the chunked path in madeUpBody(), whatever `declareLength` says.
            endless.size = -1;
            madeUpBody(endless, site_.contentTypeOf(target), res);
            return true;
        }
        case Fault::Kind::Maintenance:
            res.set_content(
                gbk(QStringLiteral("<html><head><title>系统维护_%1</title></head><body>\r\n"
                                   "<p>系统维护中，请稍后再来。</p>\r\n</body></html>")
                        .arg(kSiteName)),
                "text/html");
            return true;
        case Fault::Kind::Reset:
            // If no socket matches the two ports, nothing is reset and `res` goes out unfilled.
            resetConnection(req.local_port, req.remote_port);
            return true;
        case Fault::Kind::Hang:
            // Holds this worker thread for up to two minutes, and its connection with it.
            stop_.pause(std::chrono::seconds(120));
            return true;
        case Fault::Kind::Truncated: {
            site_.serve(target, res);
            auto [full, type] = takeBody(res);
            // Declares the full length while firstHalf() delivers half, so the client is left
            // waiting for bytes that never come.
            res.set_content_provider(full->size(), type,
                                     [full](size_t offset, size_t, httplib::DataSink& sink) {
                                         return firstHalf(*full, offset, sink);
                                     });
            return true;
        }
        case Fault::Kind::BrokenChunked: {
            site_.serve(target, res);
            auto [full, type] = takeBody(res);
            // sink.done() is never called, so the terminating chunk is missing.
            res.set_chunked_content_provider(type, [full](size_t offset, httplib::DataSink& sink) {
                return firstHalf(*full, offset, sink);
            });
            return true;
        }
        // Listed one by one rather than under a default, so that compilers can warn when a new
        // kind is not handled.
        case Fault::Kind::InvalidGbk:
        case Fault::Kind::SetCookie:
        case Fault::Kind::LongHeader:
        case Fault::Kind::Drip:
        case Fault::Kind::Encoded:
        case Fault::Kind::Utf8Page:
        case Fault::Kind::MislabelledGbk:
            return false;
    }
    return false;
}

}  // namespace korvelin::sample
