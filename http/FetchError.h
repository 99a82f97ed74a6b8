// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include "util/Expected.h"

namespace korvelin {

// Why a page or picture could not be fetched.
struct FetchError {
    enum class Kind {
        Connection,    // refused, reset, closed before an answer, name not resolved
        HttpStatus,    // the final answer after redirects was not a success
        Timeout,       // no connection in time, the transfer stalled, or it overran its deadline
        Truncated,     // the body ended before its declared length, or a chunk broke off
        Redirects,     // too many redirects
        Cancelled,     // the program is shutting down
        TooLarge,      // the body (declared or received, after decoding) is over the cap
        Encoding,      // a Content-Encoding that cannot be decoded, or a body that does not decode
        FileWrite,     // the body could not be written to the caller's file
        NotAListPage,  // a 200 answer without the list's frame: a maintenance or block page
        Refused,       // no request of the run has succeeded for the refusal time-out
        NotAPicture,   // a picture answered with an HTML page (its Content-Type or its start)
        OverBound,     // not requested: the run's bound on addresses is reached
        OffHost,       // a redirect led off the host the request must stay on; detail: where to
        Other,
    };

    Kind kind = Kind::Other;
    int httpStatus = 0;
    QString detail;
    double retryAfterSeconds = -1;  // from a Retry-After header; negative when absent

    QString reason() const;
    // A failure with no answer from the server at all: no connection, or a time-out before a
    // status came. An HTTP status, even an error, is an answer.
    bool noAnswer() const {
        return kind == Kind::Connection || (kind == Kind::Timeout && httpStatus == 0);
    }
};

template <typename T>
using Fetched = Expected<T, FetchError>;

}  // namespace korvelin
