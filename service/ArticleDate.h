// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace korvelin::extract {

// The line that dates an article: the service puts it first in the body, right after the body's
// own opening tag.
inline constexpr QStringView kDateMarker = u"<div class=date>";

// The article's date as the service wrote it ("2026-12-01 08:00"), from a body as article()
// cuts it; empty when the body does not begin with a date line or its text is no date.
QString articleDate(QStringView body);

// Whether `text` is a date, with or without a time of day, as articleDate() keeps one: year,
// month and day joined by "-", then optionally hours and minutes (and seconds) after a space,
// each a real one. Anything else, markup included, is no date.
bool isArticleDate(QStringView text);

}  // namespace korvelin::extract
