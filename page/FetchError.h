#pragma once

#include <QByteArray>
#include <QString>

#include "util/Expected.h"

namespace korvelin {

// Why a page or picture could not be fetched.
struct FetchError {
    enum class Kind {
        Connection,  // refused, reset, closed before an answer, name not resolved
        HttpStatus,  // the final answer after redirects was not a success
        Timeout,     // no connection in time, or the transfer stalled
        Truncated,   // the body ended before its declared length, or a chunk broke off
        Redirects,   // too many redirects
        Cancelled,   // the program is shutting down
        // A 200 answer without the list's frame: a maintenance or block page.
        NotAListPage,
        // No request of the run has succeeded for the refusal time-out.
        Refused,
        Other,
    };

    Kind kind = Kind::Other;
    int httpStatus = 0;
    QString detail;
    double retryAfterSeconds = -1;  // from a Retry-After header; negative when absent

    QString reason() const;
};

template <typename T>
using Fetched = Expected<T, FetchError>;

}  // namespace korvelin
