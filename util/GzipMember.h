// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <initializer_list>

namespace korvelin {

// The parts, one after another, as one gzip member (RFC 1952) compressed at `level` (0 to 12,
// as zlib's levels up to 9; 0 stores, for payloads compressed already). Up to a mebibyte in one
// step by libdeflate: for the small members a web archive is made of (a record each) about
// twice as fast as zlib's streaming. Longer parts stream through zlib (at most level 9), so that
// none is held twice.
QByteArray gzipMember(int level, std::initializer_list<QByteArrayView> parts);

}  // namespace korvelin
