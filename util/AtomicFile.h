// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>

#include <QByteArray>
#include <QString>
#include <functional>

#include "util/Expected.h"
#include "util/FileDescriptor.h"
#include "util/RegularFile.h"

namespace korvelin {

enum class IfExists { Keep, Replace };

// Temporary files are named {kTempPrefix}XXXXXXXX{kTempSuffix} in the target's folder; one that
// outlives its writer is left over from a killed run (see removeLeftovers()). In a folder that
// writers of several kinds share, each names its own: {kTempPrefix}{owner}-XXXXXXXX{kTempSuffix}.
inline constexpr char kTempPrefix[] = ".korvelin-";
inline constexpr char kTempSuffix[] = ".part";

// How the temporary files of `owner` (or of no owner) start: {kTempPrefix}[{owner}-].
QString tempFilePrefix(const QString& owner = {});

// A fresh temporary file, open, and its name.
struct TempFile {
    FileDescriptor file;
    QByteArray name;
};

// Creates a fresh temporary file in `folder` for writing (`access`: O_WRONLY or O_RDWR).
// `owner`: a plain word naming the writer, or empty. A failure is in the system's words alone.
Expected<TempFile> createTemp(const QString& folder, const QString& owner = {},
                              int access = O_WRONLY);

// rename() that never replaces: fails as Exists when the target is there. A failure is in the
// system's words alone.
Outcome renameNoReplace(const QByteArray& from, const QByteArray& to);

// Writes `bytes` as a new file at `path` that appears whole or not at all, and never replaces
// anything there, a dangling link included: false when something is. The file is created 0666
// less the umask; a failure leaves nothing behind and names the file. It is written unnamed
// (O_TMPFILE) and linked into place, one change to the folder instead of a create and a rename;
// a file system that cannot do that, or a system whose /proc cannot link it, gets a temporary
// file and a rename that never replaces. The ways other than Unnamed are its fallbacks, forced.
enum class NewFileWay { Unnamed, UnnamedByProcName, TemporaryName };
Expected<bool> writeNewFile(const QString& path, QByteArrayView bytes,
                            NewFileWay way = NewFileWay::Unnamed);

// Whether an existing file at a path is whole (for IfExists::Keep); none: a regular file that is
// not empty (isNonEmptyFile).
using IsComplete = std::function<bool(const QString& path)>;

// Writes bytes to a hidden temporary file beside `path` and renames it into place, so that no
// reader ever sees a partial file. The file is created 0666 less the umask. With IfExists::Keep
// an existing file that `isComplete` accepts wins atomically and the result says so; one it does
// not accept (cut short by a crash) is replaced. A symbolic link at `path` is replaced, never
// written through. A failure leaves nothing behind and names the file and the reason. Nothing
// is synced here: a run syncs the file system once before anything vouches for its files (see
// syncFileSystems()).
struct WriteResult {
    bool existed = false;  // a complete file was there already and was kept
};
Expected<WriteResult> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                          IfExists ifExists, const IsComplete& isComplete = {});

// The same for bytes that arrive as a stream: `fill` writes them into the temporary file's
// descriptor (open for reading as well); its failure leaves nothing behind and is returned as it
// stands. `owner` names the temporary file in a folder that writers of several kinds share (see
// createTemp()).
using FillFile = std::function<Outcome(int fd)>;
Expected<WriteResult> writeFileAtomically(const QString& path, const FillFile& fill,
                                          IfExists ifExists, const IsComplete& isComplete = {},
                                          const QString& owner = {});

}  // namespace korvelin
