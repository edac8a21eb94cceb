/*
 * Builds a preview bundle from text by splitting it at each plus sign and looking each piece up in
 * a table of named effects. All effects write to the same bundle, which starts from the default
 * field values, so pieces combine and their order matters where they touch the same field. For
 * example, "signedout+empty" ends with an empty board and no connection, while "empty+signedout"
 * ends with the sample board.
 */
#include <functional>

#include "boards/keywords/KeywordsRecords.h"

namespace {

// The sample board's keywords in order; the flash token names three of them.
const std::string& sampleTerm(std::size_t index) {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The index is not checked: callers must stay within the sample's terms.
    static const KWBoard sample = KWSample::board(22, false);
    return (*sample.terms)[index].term;
}

void applyToken(KeywordsPreview& p, const std::string& token) {
    using Rule = std::pair<const char*, std::function<void(KeywordsPreview&)>>;
    static const Rule rules[] = {
        {"signedout",
         [](KeywordsPreview& p) {
             p.board = KWSample::board(22, false);
             p.connected = false;
         }},
        {"inspector", [](KeywordsPreview& p) { p.inspector = true; }},
        {"closed", [](KeywordsPreview& p) { p.inspector = false; }},
        {"ideas",
         [](KeywordsPreview& p) {
             p.inspector = true;
             p.ideas = IdeasPreview::sample();
         }},
        {"checking", [](KeywordsPreview& p) { p.check = RankCheck{450, 2093}; }},
        {"checked", [](KeywordsPreview& p) { p.checkResult = CheckResult{2081, 12, std::nullopt}; }},
        {"stopped", [](KeywordsPreview& p) { p.checkResult = CheckResult{450, 0, 2093}; }},
        {"stopping", [](KeywordsPreview& p) { p.check = RankCheck{450, 2093, true}; }},
        {"allfailed",
         [](KeywordsPreview& p) { p.checkResult = CheckResult{0, 10, std::nullopt, "search: HTTP Error 503", true}; }},
        {"resolving",
         [](KeywordsPreview& p) {
             p.board = KWSample::board(22, false);
             p.resolving = true;
         }},
        {"flash",
         [](KeywordsPreview& p) {
             p.flash = {{sampleTerm(1), true}, {sampleTerm(2), false}, {sampleTerm(9), true}};
         }},
        {"empty",
         [](KeywordsPreview& p) {
             KWBoard empty;
             empty.ok = true;
             // Gives the board a present but empty list; "loading" instead leaves no board at all.
             empty.terms.emplace();
             p.board = empty;
         }},
        {"filter", [](KeywordsPreview& p) { p.filter = "zzz"; }},
        {"loading", [](KeywordsPreview& p) { p.board.reset(); }},
        {"error",
         [](KeywordsPreview& p) {
             p.board.reset();
             p.loadError = "kw_engine list failed: database is locked";
         }},
        {"notnow", [](KeywordsPreview& p) { p.bannerNotNow = true; }},
        {"ratingloading", [](KeywordsPreview& p) { p.ratingLoad = RatingLoad::loading(); }},
        {"ratingfailed",
         [](KeywordsPreview& p) { p.ratingLoad = RatingLoad::failed("ratings: the App Store didn't answer"); }},
        {"norating", [](KeywordsPreview& p) { p.ratingLoad = RatingLoad::loaded(std::nullopt); }},
        {"actionerror", [](KeywordsPreview& p) { p.actionError = "Couldn't save the tag: database is locked"; }},
    };
    for (const auto& [name, effect] : rules) {
        if (token == name) {
            effect(p);
            return;
        }
    }
}

}  // namespace

KeywordsPreview KeywordsPreview::state(const std::string& text) {
    KeywordsPreview preview;
    std::size_t start = 0;
    // The bound includes the size, so empty text or a trailing plus gets one last pass that finds
    // no piece and leaves the loop.
    while (start <= text.size()) {
        const std::size_t plus = text.find('+', start);
        const std::size_t end = plus == std::string::npos ? text.size() : plus;
        // Empty pieces, as from a doubled plus, are skipped. For "signedout+checking" the first
        // piece is 0 to 9 and the second 10 to 18.
        if (end > start) applyToken(preview, text.substr(start, end - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return preview;
}
