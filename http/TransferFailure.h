// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "util/Expected.h"

namespace korvelin {

// A failed transfer with its reason in the log's words, made of the code and `detail`: "HTTP
// 404", "timed out: DETAIL", "cancelled"... For WrongPage, OverBound and Other the detail is the
// whole reason.
Failure transferFailure(Failure::Code code, const QString& detail = {}, int httpStatus = 0);

// A failed transfer with no answer from the server at all: no connection, or a time-out before
// a status came. An HTTP status, even an error, is an answer.
inline bool noAnswer(const Failure& failure) {
    return failure.code() == Failure::Connection ||
           (failure.code() == Failure::Timeout && failure.httpStatus() == 0);
}

}  // namespace korvelin
