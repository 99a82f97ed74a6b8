// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <iterator>
#include <vector>

namespace korvelin {

// The links of one list page, in page order, held compactly: their UTF-8 one after another and
// where each ends, a few bytes a link beyond its text (a QStringList holds about a hundred).
// A page of a quarter million links fetched ahead of the walk costs its text, not five times it.
class LinkList {
public:
    LinkList() = default;
    LinkList(std::initializer_list<QString> links);

    void append(QStringView link);
    qsizetype size() const { return qsizetype(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    QString at(qsizetype i) const;
    QStringList toList() const;
    // Gives back memory reserved for growth once the page is read.
    void squeeze();

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QString;
        const_iterator(const LinkList* list, qsizetype at) : list_(list), at_(at) {}
        QString operator*() const { return list_->at(at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const LinkList* list_;
        qsizetype at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const LinkList& a, const LinkList& b) {
        return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
    }

private:
    QByteArray bytes_;
    std::vector<std::uint32_t> ends_;  // a page is capped far below 4 GiB
};

}  // namespace korvelin
