// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include "archive/ArticleEntry.h"

namespace korvelin::test {

// An article as a backup started at `at` records it.
inline ArticleEntry recorded(const QDateTime& at, const QString& address, const QString& fileName,
                             const QString& title, const QString& date = {}) {
    ArticleEntry entry = ArticleEntry::at(address);
    entry.fileName = fileName;
    entry.title = title;
    entry.savedAt = at;
    entry.date = date;
    return entry;
}

}  // namespace korvelin::test
