// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace korvelin::cli {

// The share K of N (K from 1 to N) of a list of blogs: machines that each take one share of the
// same list back up every blog exactly once, whatever order each one's list is in.
struct Shard {
    int index = 1;
    int count = 1;
};

// "K/N" with 1 <= K <= N <= kMaxShards; nothing for anything else.
inline constexpr int kMaxShards = 1000000;
std::optional<Shard> parseShard(QStringView text);

// Whether the user's blog falls in the shard: by a stable hash of the name with its case folded,
// as user folders are one whatever the case.
bool inShard(QStringView user, Shard shard);

// FNV-1a, 64 bits: the same on every machine and every build.
quint64 fnv1a64(QByteArrayView bytes);

}  // namespace korvelin::cli
