#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "util/Expected.h"

namespace korvelin {

enum class IfExists { Keep, Replace };

// Writes bytes to a hidden temporary file beside `path` and renames it into place, so that no
// reader ever sees a partial file. With IfExists::Keep an existing file wins atomically and the
// result says so; a failure leaves nothing behind and names the file and the reason.
struct WriteResult {
    bool existed = false;
};
Expected<WriteResult> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          IfExists ifExists);

// As writeFileAtomically with IfExists::Replace, the bytes written by `fill` into the open
// temporary file (a download streamed to disk). A failure of `fill` leaves nothing behind and is
// given as it is.
Outcome writeFileAtomicallyFrom(const QString& path, const std::function<Outcome(int fd)>& fill);

}  // namespace korvelin
