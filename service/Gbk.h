// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvelin {

// GBK with Windows code-page 936 semantics (0x80 is the euro sign). Bytes that are not valid
// GBK decode to U+FFFD and decoding goes on; any input is safe.
QString decodeGbk(QByteArrayView bytes);

// Valid UTF-8 as such (a sequence cut off at the end counts as invalid), anything else as GBK.
QString decodeUtf8OrGbk(QByteArrayView bytes);

// Characters GBK cannot hold become '?'.
QByteArray encodeGbk(QStringView text);

// GBK bytes, percent-encoded as the service writes non-ASCII names in its addresses.
QByteArray percentEncodeGbk(QStringView text);

}  // namespace korvelin
