// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <string>

#include "util/Deflater.h"

namespace korvelin::sample {

// Made-up bodies go out in blocks of this size.
constexpr size_t kBlock = 64 * 1024;

// A block of page-like filler for made-up bodies.
const std::string& fillerBlock();

// zlib compression as a stream: gzip framing or, for "deflate", zlib framing.
class Encoder {
public:
    explicit Encoder(bool gzip);
    std::string push(const char* data, size_t size, bool finish);

private:
    std::string out_;
    Deflater deflater_;
};

// Whether `encoding` is one the service compresses with ("gzip", "deflate").
bool compresses(const QByteArray& encoding);
// `body` compressed with `encoding`; as it is when the service does not compress with it.
std::string encode(const std::string& body, const QByteArray& encoding);

}  // namespace korvelin::sample
