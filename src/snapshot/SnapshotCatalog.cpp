/*
 * Builds the fixed list of screens, prints it as tab-separated text, and turns command-line
 * arguments into a single job. Section, slug, output and width are read by position after
 * "--snapshot", while flag finds the other switches anywhere in the arguments. Numeric values go
 * through number, so a bad width keeps the default and a bad height leaves it unset.
 */
#include "snapshot/SnapshotCatalog.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Snapshot {

std::optional<double> number(const std::string& text) {
    // The whole text, whatever the process locale; a leading "+" is allowed.
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    // After a skipped plus no minus may follow: "+5" and "-5" parse, "+-5" does not.
    if (begin == end || (*begin == '-' && text.front() == '+')) return std::nullopt;
    double value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // "12px" stops before the end and "1e999" is out of range, so both give none.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::vector<CatalogItem> catalog() {
    std::vector<CatalogItem> items;
    for (const char* section : {"Shell", "Start", "Keywords", "Discover", "Ratings", "Watch", "All countries"})
        items.push_back({"board", section, std::string(section) == "Start" ? "-" : "*"});
    for (const char* section : {"Quick", "Countries", "New country"}) items.push_back({"panel", section, "*"});
    items.push_back({"panel", "Ads lead-in", "-"});
    for (const char* key : {"results", "empty", "loading", "error", "failed", "noads"})
        items.push_back({"panel", "Discover state", key});
    for (const char* key : {"ready", "running", "failed"}) items.push_back({"panel", "Astro", key});
    // The onboarding flow's steps, in step order.
    for (const char* step : {"welcome", "goal", "affirm", "app", "ads", "building", "plan", "connect"})
        items.push_back({"panel", "Onboarding", step});
    return items;
}

std::string catalogListing() {
    std::string text;
    for (const CatalogItem& item : catalog()) text += item.kind + "\t" + item.section + "\t" + item.slug + "\n";
    return text;
}

std::optional<std::string> flag(const std::string& name, const std::vector<std::string>& arguments) {
    auto it = std::find(arguments.begin(), arguments.end(), name);
    // A switch that comes last has no value and counts as absent.
    if (it == arguments.end() || it + 1 == arguments.end()) return std::nullopt;
    return *(it + 1);
}

std::optional<Job> jobFromArguments(const std::vector<std::string>& arguments) {
    auto it = std::find(arguments.begin(), arguments.end(), "--snapshot");
    // The distance includes the switch itself, so section, slug and output make four.
    if (it == arguments.end() || arguments.end() - it < 4) return std::nullopt;
    Job job{*(it + 1), *(it + 2), *(it + 3)};
    // The fifth item may already be another switch; "--height" is no number, so the width stays
    // 1400.
    if (arguments.end() - it >= 5)
        if (auto width = number(*(it + 4))) job.width = *width;
    if (auto appearance = flag("--appearance", arguments)) job.appearance = appearanceFrom(*appearance);
    if (auto height = flag("--height", arguments)) job.height = number(*height);
    // A wait that is no number stays as one that render refuses.
    if (auto wait = flag("--wait", arguments))
        job.wait = number(*wait).value_or(std::numeric_limits<double>::quiet_NaN());
    return job;
}

}  // namespace Snapshot
