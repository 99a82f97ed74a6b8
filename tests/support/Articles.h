// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "SampleSite.h"

namespace korvelin::test {

// An article of the sample service, titled "标题{id}" unless a title is given; the service
// makes its body from the id.
inline sample::SampleArticle article(const QString& id, const QString& title = {}) {
    return {id, title.isEmpty() ? QStringLiteral("标题") + id : title, QString()};
}

// Articles {prefix}{count} … {prefix}1, newest first, as article() makes them.
inline QList<sample::SampleArticle> articles(int count,
                                             const QString& prefix = QStringLiteral("a")) {
    QList<sample::SampleArticle> list;
    for (int i = count; i >= 1; --i) list.append(article(prefix + QString::number(i)));
    return list;
}

}  // namespace korvelin::test
