// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/LinkList.h"

namespace korvelin {

// Packs links into one UTF-8 buffer and records where each ends: "ab" then "cde" gives the ends 2
// and 5, so at(1) reads bytes 2 to 4.
LinkList::LinkList(std::initializer_list<QString> links) {
    for (const QString& link : links) append(link);
}

void LinkList::append(QStringView link) {
    bytes_ += link.toUtf8();
    ends_.push_back(std::uint32_t(bytes_.size()));
}

QString LinkList::at(qsizetype i) const {
    // A link starts where the one before it ends; i must lie between 0 and size() - 1.
    const std::uint32_t start = i == 0 ? 0 : ends_[size_t(i - 1)];
    return QString::fromUtf8(bytes_.constData() + start, qsizetype(ends_[size_t(i)] - start));
}

QStringList LinkList::toList() const {
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) list.append(at(i));
    return list;
}

void LinkList::squeeze() {
    bytes_.squeeze();
    ends_.shrink_to_fit();
}

}  // namespace korvelin
