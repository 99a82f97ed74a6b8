// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/GroupSync.h"

#include "util/Durable.h"

namespace korvelin {

GroupSync::GroupSync()
    : syncs_([](std::vector<QStringList>& batch) {
          // Merges the folder lists of one batch and drops repeats: {a, b} and {b, c} become one
          // syncFileSystems() call for a, b and c.
          QStringList folders;
          for (const QStringList& some : batch)
              for (const QString& folder : some)
                  if (!folders.contains(folder)) folders.append(folder);
          return syncFileSystems(folders);
      }) {}

Outcome GroupSync::sync(const QStringList& folders) {
    return syncs_.submit(folders);
}

}  // namespace korvelin
