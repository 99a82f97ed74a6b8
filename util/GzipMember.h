// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <initializer_list>

namespace korvelin {

// The parts, one after another, as one gzip member (RFC 1952) compressed at `level` (0 to 12,
// as zlib's levels up to 9; 0 stores, for payloads compressed already), in one step. For the
// small members a web archive is made of (a record each) this is about twice as fast as zlib's
// streaming; a body too large to hold goes through Deflater instead.
QByteArray gzipMember(int level, std::initializer_list<QByteArrayView> parts);

}  // namespace korvelin
