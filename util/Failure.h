// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <utility>

namespace korvelin {

// Why an operation did not succeed: a code the caller may decide by and the reason in words fit
// for the log. A failed transfer also keeps the answer's HTTP status and Retry-After.
class Failure {
public:
    enum Code {
        Other,
        Invalid,     // an input that names nothing usable
        NotAllowed,  // an input the program refuses on principle (a user name it will not use)
        // Files and folders.
        NotFound,    // nothing at the path
        Exists,      // something at the path already
        Busy,        // a lock another program holds
        Changed,     // the file changed while it was read
        NotRegular,  // a folder, a symbolic link, a FIFO... where a regular file should be
        Io,          // any other refusal of the system
        // Transfers.
        Cancelled,    // the program is shutting down, or the answer is no longer wanted
        Refused,      // no request of the run has succeeded for the refusal time-out
        Connection,   // refused, reset, closed before an answer, name not resolved
        Timeout,      // no connection in time, the transfer stalled, or it overran its deadline
        Truncated,    // the body ended before its declared length, or a chunk broke off
        HttpStatus,   // the final answer after redirects was not a success
        Redirects,    // too many redirects
        TooLarge,     // the body (declared or received, after decoding) is over the cap
        Encoding,     // a Content-Encoding that cannot be decoded, or a body that does not decode
        OffHost,      // a redirect led off the host the request must stay on
        NotAPicture,  // a picture answered with an HTML page
        WrongPage,    // a 200 answer that is not the page asked for: a maintenance or block page
        OverBound,    // not requested: the run's bound on addresses is reached
        FileWrite,    // the body could not be written to the caller's file
    };

    Failure() = default;
    explicit Failure(QString reason) : reason_(std::move(reason)) {}
    Failure(Code code, QString reason, int httpStatus = 0)
        : code_(code), reason_(std::move(reason)), httpStatus_(httpStatus) {}

    Code code() const { return code_; }
    const QString& reason() const { return reason_; }
    // The final answer's HTTP status; 0 when none came.
    int httpStatus() const { return httpStatus_; }
    // From a Retry-After header; negative when absent.
    double retryAfterSeconds() const { return retryAfterSeconds_; }
    Failure& setRetryAfterSeconds(double seconds) {
        retryAfterSeconds_ = seconds;
        return *this;
    }

    // The same failure told by `line`, a line for the log that holds its reason: the code, the
    // HTTP status and Retry-After stay, so that whoever reads the line's failure may still decide
    // by them.
    Failure toldAs(QString line) const {
        Failure told = *this;
        told.reason_ = std::move(line);
        return told;
    }

    // The same failure with the reason said of `subject`: "subject: reason".
    Failure about(const QString& subject) const {
        Failure named = *this;
        named.reason_ = subject + QStringLiteral(": ") + reason_;
        return named;
    }

private:
    Code code_ = Other;
    QString reason_;
    int httpStatus_ = 0;
    double retryAfterSeconds_ = -1;
};

}  // namespace korvelin
