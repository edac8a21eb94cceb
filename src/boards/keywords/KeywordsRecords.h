#pragma once
// The small values the keywords screen keeps in its state or gets from its
// rank checker: the frozen preview bundle, the rating tile's load state, a
// check's progress and outcome, a pending tag or note edit and the table's
// column sets. Plain values compared field by field.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QUuid>

#include "boards/keywords/IdeasRecords.h"
#include "boards/keywords/KWBoard.h"
#include "feeds/RatingRecords.h"

// A rank check in progress.
struct RankCheck {
    std::int64_t done = 0;   // keywords checked so far in this run
    std::int64_t total = 0;  // keywords due when the run started
    bool stopping = false;   // cancelled, waiting for the batch in flight
    bool operator==(const RankCheck&) const = default;
};

// The outcome of the last finished rank check.
struct CheckResult {
    std::int64_t checked = 0;
    std::int64_t failed = 0;
    std::optional<std::int64_t> stoppedOf;  // the total of a cancelled check
    std::optional<std::string> reason;      // the first failure's message, when some failed
    bool searchesFailed = false;            // the failures are App Store searches, not a failed batch
    bool operator==(const CheckResult&) const = default;

    // "Checked 1,234 keywords, 1 failed" or "Stopped at 25 of 60 keywords",
    // counts grouped in the user's locale.
    std::string text() const;
    // Nothing checked because every search failed, not stopped.
    bool allFailed() const;
    // The action banner's words for a check that checked nothing and brought
    // no reason: "The App Store didn't answer 10 rank checks". The status
    // line keeps `text()`.
    std::string unanswered() const;
};

// The rating tile's state.
struct RatingLoad {
    enum class Kind { loading, loaded, failed };
    Kind kind = Kind::loading;
    std::optional<CountryRating> rating;  // loaded: the board country's row, if the reply had one
    std::string message;                  // failed: the failure's text

    static RatingLoad loading() { return {}; }
    static RatingLoad loaded(std::optional<CountryRating> rating) { return {Kind::loaded, std::move(rating), {}}; }
    static RatingLoad failed(std::string message) { return {Kind::failed, std::nullopt, std::move(message)}; }
    bool operator==(const RatingLoad&) const = default;
};

// One pending tag or note edit; each opening of the edit sheet gets a new id.
struct TermEdit {
    enum class Kind { note, tag };
    QUuid id;
    Kind kind = Kind::note;
    std::string app;
    std::string cc;
    std::vector<std::string> terms;  // one for a note
    std::string note;                // a note edit's current note; empty for tags

    // A new edit with a fresh id.
    static TermEdit make(Kind kind, std::string app, std::string cc, std::vector<std::string> terms,
                         std::string note = {});
    bool operator==(const TermEdit&) const = default;
};

// The keyword table's column sets, narrowest first.
enum class Columns { compact, medium, wide, full };

// A frozen state bundle: the screen shows fixed data and situations without
// the database or the network. An absent field leaves the live source in charge.
struct KeywordsPreview {
    std::optional<KWBoard> board = KWSample::board(22, true);
    bool live = false;  // false: frozen
    std::optional<CountryRating> rating = sampleRating();
    std::optional<RatingLoad> ratingLoad;
    bool bannerNotNow = false;
    std::optional<bool> connected = true;
    std::optional<bool> inspector;
    std::optional<RankCheck> check;
    std::optional<CheckResult> checkResult;
    std::optional<std::string> loadError;
    std::optional<std::string> actionError;
    bool resolving = false;
    std::map<std::string, bool> flash;
    std::optional<std::string> filter;
    std::optional<IdeasPreview> ideas;

    bool frozen() const { return !live; }

    // The preview of a text of state tokens joined by "+", such as
    // "signedout+checking"; unknown tokens are ignored, later ones win.
    static KeywordsPreview state(const std::string& text);
    // The French rating the default preview carries.
    static CountryRating sampleRating();

    bool operator==(const KeywordsPreview& other) const;
};
