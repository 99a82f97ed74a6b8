// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include "archive/SavedRecord.h"

// One line of saved.tsv, read: shared by the record and by the check that reads it as a stream.
namespace korvelin::record {

// A line's fields, without its line end, still escaped.
struct Fields {
    QByteArrayView at, address, fileName, title;
    int count = 0;
};
Fields fieldsOf(QByteArrayView line);

// A field as text, its escapes undone.
QString text(QByteArrayView field);

// The service path of the article a line lists; empty for a line that lists none.
QString pathOf(QByteArrayView line);

// Whether the line names a page file.
bool hasPage(QByteArrayView line);

SavedRecord::Entry entryOf(QByteArrayView line);

}  // namespace korvelin::record
