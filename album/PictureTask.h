#pragma once

#include <QString>
#include <variant>

#include "page/PageAccess.h"
#include "run/RunContext.h"

namespace korvelin {

// Whether a picture tail stays inside the pic folder: no ".." segment, with either slash.
bool tailStaysInside(const QString& tail);

// Downloads one picture of the album into {picDir}{tail}, replacing an older copy. A failed
// download writes nothing and leaves a good older file untouched.
class TDownPic {
public:
    TDownPic(QString url0, int sum0) : url(std::move(url0)), sum(sum0) {}

    TaskOutcome<std::monostate> Execute(PageAccess& pages, const QString& userName,
                                        const QString& picDir) const;

    const QString url;
    const int sum;
};

}  // namespace korvelin
