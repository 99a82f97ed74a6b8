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

// The same for bytes that arrive as a stream: `fill` writes them into the temporary file's
// descriptor; its failure leaves nothing behind and is returned as it stands.
using FillFile = std::function<Outcome(int fd)>;
Expected<WriteResult> writeFileAtomically(const QString& path, const FillFile& fill,
                                          IfExists ifExists);

}  // namespace korvelin
