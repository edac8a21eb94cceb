#pragma once
// The fixed list of screens and states a full snapshot sweep renders, and the
// reader of the single-job switches.

#include <optional>
#include <string>
#include <vector>

#include "snapshot/SnapshotJob.h"

namespace Snapshot {

struct CatalogItem {
    std::string kind;
    std::string section;
    std::string slug;
    bool operator==(const CatalogItem&) const = default;
};

std::vector<CatalogItem> catalog();
// The "--snapshot-sections" listing: kind, tab, section, tab, slug per line.
std::string catalogListing();

// The argument after the first occurrence of `name`, if there is one.
std::optional<std::string> flag(const std::string& name, const std::vector<std::string>& arguments);

// The job of "--snapshot SECTION SLUG OUT [WIDTH]" and its switches, or none
// when the first "--snapshot" has fewer than three arguments after it.
std::optional<Job> jobFromArguments(const std::vector<std::string>& arguments);

}  // namespace Snapshot
