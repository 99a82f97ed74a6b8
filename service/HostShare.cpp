// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/HostShare.h"

#include "service/PageAccess.h"

namespace korvelin {

// Builds the client, pacer and list page size from one settings object; only the pacer gets the
// stop token, so transfers need cancelAll().
HostShare::HostShare(const Settings& settings, bool listsTakeSlots, std::stop_token stop)
    : http_(PageAccess::httpLimits(settings)),
      pacer_(settings.jobs, std::move(stop), settings.refusalTimeoutSeconds,
             {settings.maxRate, listsTakeSlots}),
      listPageSize_(settings.listPageSize) {}

}  // namespace korvelin
