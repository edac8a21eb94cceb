/*
 * Words a rank check's outcome for display, creates pending edits and compares preview bundles.
 * The comparison goes through helpers for the two optional records that have no equality of their
 * own.
 */
#include "boards/keywords/KeywordsRecords.h"

#include <QLocale>
#include <QString>

namespace {

std::string grouped(std::int64_t n) { return QLocale().toString(static_cast<qlonglong>(n)).toStdString(); }

// Records without a field-wise operator== of their own.
bool sameBoard(const std::optional<KWBoard>& a, const std::optional<KWBoard>& b) {
    // Once presence matches, an absent first value means both are absent, so both can be
    // dereferenced after that test.
    if (a.has_value() != b.has_value()) return false;
    return !a || FeedRecord::equal(*a, *b);
}

bool sameIdeas(const std::optional<IdeasPreview>& a, const std::optional<IdeasPreview>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->query == b->query && a->rows == b->rows && a->picked == b->picked && a->note == b->note);
}

}  // namespace

std::string CheckResult::text() const {
    // A stopped check returns here, so its failures are not mentioned. Otherwise 2081 checked and
    // 12 failed gives "Checked 2,081 keywords, 12 failed" in an English locale.
    if (stoppedOf) return "Stopped at " + grouped(checked) + " of " + grouped(*stoppedOf) + " keywords";
    std::string out = "Checked " + grouped(checked) + (checked == 1 ? " keyword" : " keywords");
    if (failed >= 1) out += ", " + grouped(failed) + " failed";
    return out;
}

bool CheckResult::allFailed() const { return checked == 0 && failed >= 1 && !stoppedOf && searchesFailed; }

std::string CheckResult::unanswered() const {
    return "The App Store didn't answer " + grouped(failed) + (failed == 1 ? " rank check" : " rank checks");
}

// The fresh id takes part in equality, so two edits with the same contents still compare as
// different.
TermEdit TermEdit::make(Kind kind, std::string app, std::string cc, std::vector<std::string> terms, std::string note) {
    return {QUuid::createUuid(), kind, std::move(app), std::move(cc), std::move(terms), std::move(note)};
}

CountryRating KeywordsPreview::sampleRating() {
    CountryRating r;
    r.cc = "fr";
    r.day = "2026-11-17";
    r.avg = 3.64;
    r.count = 11;
    r.count7d = 4;
    r.count30d = 6;
    r.avg30d = 0.1;
    return r;
}

// Written out by hand, so a field added to the bundle must be added here too, or changes to it go
// unnoticed.
bool KeywordsPreview::operator==(const KeywordsPreview& o) const {
    return sameBoard(board, o.board) && live == o.live && rating == o.rating && ratingLoad == o.ratingLoad &&
           bannerNotNow == o.bannerNotNow && connected == o.connected && inspector == o.inspector &&
           check == o.check && checkResult == o.checkResult && loadError == o.loadError &&
           actionError == o.actionError && resolving == o.resolving && flash == o.flash && filter == o.filter &&
           sameIdeas(ideas, o.ideas);
}
