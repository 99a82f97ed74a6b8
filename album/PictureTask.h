#pragma once

#include <QString>
#include <variant>

#include "page/PageAccess.h"
#include "run/RunContext.h"

namespace korvelin {

// Whether a picture tail stays inside the pic folder: no ".." segment, with either slash.
bool tailStaysInside(const QString& tail);

// Downloads one picture of the album into {picDir}{tail}. A picture file is only ever written
// whole and its name is the service's content address, so a file already there is the picture:
// it is kept without a request unless `refresh` asks for every picture again (then a new copy
// replaces it). A failed download writes nothing and leaves a good older file untouched.
class TDownPic {
public:
    TDownPic(QString url0, int sum0) : url(std::move(url0)), sum(sum0) {}

    TaskOutcome<std::monostate> Execute(PageAccess& pages, const QString& userName,
                                        const QString& picDir, bool refresh = false) const;

    const QString url;
    const int sum;
};

}  // namespace korvelin
