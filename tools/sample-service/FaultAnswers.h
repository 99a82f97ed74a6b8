// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <httplib.h>

#include <string>

#include "SampleService.h"
#include "ServiceStop.h"
#include "SiteContent.h"

namespace korvelin::sample {

// How a fault changes the answer to a request: some replace the page, others alter it once it
// is made.
class FaultAnswers {
public:
    FaultAnswers(SiteContent& site, ServiceStop& stop) : site_(site), stop_(stop) {}

    // Answers for faults that replace the page; false when the page is still to be served.
    bool replace(const Fault& fault, const httplib::Request& req, const std::string& target,
                 httplib::Response& res);
    // Faults that change the page served.
    void alter(const Fault& fault, httplib::Response& res);

private:
    // A made-up body of `fault.size` bytes (endless when negative), produced block by block,
    // declared as `type`.
    void madeUpBody(const Fault& fault, const std::string& type, httplib::Response& res);

    SiteContent& site_;
    ServiceStop& stop_;
};

}  // namespace korvelin::sample
