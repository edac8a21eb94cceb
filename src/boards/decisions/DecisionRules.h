#pragma once
// The small rules of the decisions inbox that its pieces share: filters,
// kind names, proposer names, app tints, short days, stakes, choice labels,
// fact values and the file "Ask why" may open. QtCore only.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "feeds/DecisionRecords.h"

// The filter of the navigation column, in the order of its rows.
enum class DecisionsFilter { forYou, money, dead, opp, fix, keep, stale, decided };
inline constexpr DecisionsFilter kDecisionsFilters[] = {
    DecisionsFilter::forYou, DecisionsFilter::money, DecisionsFilter::dead,  DecisionsFilter::opp,
    DecisionsFilter::fix,    DecisionsFilter::keep,  DecisionsFilter::stale, DecisionsFilter::decided};

namespace DecisionRules {

std::string filterLabel(DecisionsFilter filter);
// Older than 14 days: 15 and up; no age is never stale.
bool stale(const DecisionItem& item);
// Whether the item belongs under the filter (the proposer aside).
bool passes(const DecisionItem& item, DecisionsFilter filter);

// The label of a kind's chip; every unknown kind reads as an opportunity.
std::string kindName(const std::string& kind);

struct Who {
    std::string glyph;
    std::string name;
};
Who who(const std::optional<std::string>& from);
// Every word's first letter upper case, the rest lower case.
std::string capitalised(const std::string& text);

// Index into the chart palette for an app slug; none for "portfolio", which
// takes the secondary colour.
std::optional<std::size_t> appTintIndex(const std::string& slug, std::size_t colours);

// "yyyy-MM-dd" as "MMM d" in the user's language; anything else unchanged.
std::string shortDay(const std::string& text);

// The row's stake: the first ";" piece of the cost, trimmed; "—" without one.
std::string stake(const std::optional<std::string>& cost);
std::string choiceLabel(const std::string& choice);
// "today", "12d", "—".
std::string ageShort(const std::optional<std::int64_t>& age);
// The panel header's age: "today", "1 day", "12 days", nothing without an age.
std::string ageLong(const std::optional<std::int64_t>& age);

// The three fact chips of the panel: value and help text.
std::pair<std::string, std::string> costFact(const std::optional<std::string>& cost);
std::pair<std::string, std::string> undoFact(const std::optional<std::string>& reversible);
std::pair<std::string, std::string> confidenceFact(const std::optional<std::string>& confidence);

// "Ask why" opens only a regular file that is neither executable nor a
// desktop launcher: a producer's path must never start a program.
bool openableProposal(const std::string& path);

}  // namespace DecisionRules
