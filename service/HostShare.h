// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stop_token>

#include "config/Settings.h"
#include "http/HttpClient.h"
#include "http/Pacer.h"
#include "service/ListPageSize.h"

namespace korvelin {

// What the runs of one invocation share for one host, so that many blogs backed up together
// ask no more of the service than one: one client (its connections reused from blog to blog)
// and one pacer (the bound on requests in flight, the pause a throttling answer asks for, the
// refusal clock and the rate). With listsTakeSlots the bound counts list pages too, as it must
// once blogs overlap; alone, a blog's list pages come on top of its downloads as they always
// have, which keeps a walk-bound backup at its speed. Made once from the first blog's settings;
// a stop requested on `stop` ends every wait. A run's own stop does not cancel transfers here:
// whoever stops the whole invocation calls cancelAll().
class HostShare {
public:
    HostShare(const Settings& settings, bool listsTakeSlots, std::stop_token stop = {});
    HostShare(const HostShare&) = delete;
    HostShare& operator=(const HostShare&) = delete;

    HttpClient& http() { return http_; }
    Pacer& pacer() { return pacer_; }
    ListPageSize& listPageSize() { return listPageSize_; }
    // Ends every transfer under way and every later one, for every run sharing the host.
    void cancelAll() { http_.cancelAll(); }

private:
    HttpClient http_;
    Pacer pacer_;
    ListPageSize listPageSize_;
};

}  // namespace korvelin
