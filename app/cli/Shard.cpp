// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shard.h"

#include <QRegularExpression>
#include <QString>

namespace korvelin::cli {

// Reads a share written as K/N and decides from a user name alone whether it belongs to that
// share.
std::optional<Shard> parseShard(QStringView text) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})/([0-9]{1,7})$"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch()) return std::nullopt;
    // Seven digits at most, so 9999999 is the largest value and toInt() cannot overflow before the
    // range check.
    const int index = match.capturedView(1).toInt();
    const int count = match.capturedView(2).toInt();
    if (count < 1 || count > kMaxShards || index < 1 || index > count) return std::nullopt;
    return Shard{index, count};
}

quint64 fnv1a64(QByteArrayView bytes) {
    quint64 hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // Without the cast, a signed char above 0x7F would be sign-extended and change the upper
        // bits too.
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool inShard(QStringView user, Shard shard) {
    // With a count of 4, a remainder of 2 belongs to index 3. The count must not be 0.
    return int(fnv1a64(user.toString().toCaseFolded().toUtf8()) % quint64(shard.count)) ==
           shard.index - 1;
}

}  // namespace korvelin::cli
