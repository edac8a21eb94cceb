#pragma once
// The texts and choices of the screenshots, custom product page and product
// page optimisation boards that do not need a widget to be tested.

#include <optional>
#include <string>
#include <vector>

#include "feeds/StorePageRecords.h"

namespace StorePagesText {

// The locale whose screenshots a storefront asks for; "en-US" for others.
std::string ccLocale(const std::string& cc);
// The last present entry of a page's version states.
std::optional<std::string> latestVersion(const std::optional<std::vector<std::optional<std::string>>>& versions);
// The first 10 characters (the date of a date-time), or "–".
std::string dateCell(const std::optional<std::string>& dateTime);
// "50%", or "–".
std::string trafficCell(const std::optional<std::int64_t>& proportion);
// name, else error, else "–".
std::string experimentTitle(const ASCExperiment& experiment);
// "result · +12% · conf 95%", or "–" without a result.
std::string appleResultCell(const std::optional<AppleResult>& result);
// "start → end", absent dates empty.
std::string datesCell(const LabTest& test);
// Only exactly "running" counts as running.
bool running(const std::optional<std::string>& status);
// Only an http or https address with a host is opened.
bool openable(const std::optional<std::string>& url);

}  // namespace StorePagesText
