// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvelin {

// One backed-up article, as the index page lists it.
struct IndexRow {
    int id = 0;        // 1-based launch number
    QString title;     // "{id} {title}"
    QString localURL;  // "html/{stem}.html" + "\" target=_blank>": the rest of the link's tag
    QString webURL;    // the article's address on the service
};

}  // namespace korvelin
