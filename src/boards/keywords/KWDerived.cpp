/*
 * Turns the raw board into what the table draws: display rows, totals, tags, seed terms and
 * filtered, sorted views. KWDerived reads the board once and builds rows and haystacks_ in the
 * same order, so one index serves both. shown() then works on positions and shares the row storage
 * instead of copying it. KWDay formats days in the local time zone.
 */
#include "boards/keywords/KWDerived.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include "base/Clock.h"
#include "base/Text.h"
#include "boards/keywords/KWText.h"
#include "feeds/SyncedKeywords.h"

namespace {

constexpr std::size_t kSparkWindow = KWSpark::kCapacity;

// Ranks 1 to 10, as the sidebar counts them: a stored 0 or below is no place in the results.
bool inTopTen(std::int64_t rank) { return rank >= 1 && rank <= 10; }

template <class T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Gives a negative, zero or positive result in ascending terms; shown() applies the direction.
int compareBy(const KWRow& a, const KWRow& b, KWSort::Key key) {
    switch (key) {
    case KWSort::Key::term: return compareValues(a.id, b.id);
    case KWSort::Key::pop: return compareValues(a.popSort(), b.popSort());
    case KWSort::Key::rank: return compareValues(a.rankSort(), b.rankSort());
    case KWSort::Key::delta: return compareValues(a.deltaSort(), b.deltaSort());
    case KWSort::Key::difficulty: return compareValues(a.diffSort(), b.diffSort());
    case KWSort::Key::leader: return compareValues(a.leader, b.leader);
    case KWSort::Key::tags: return compareValues(a.tagsText, b.tagsText);
    case KWSort::Key::note: return compareValues(a.note, b.note);
    }
    return 0;
}

}  // namespace

// Ranks are squeezed into one byte: 1 is stored as 0, 100 and anything deeper as 99, and a missing
// rank as the kNone mark. Once full, further points are ignored, so callers push just the newest
// ones.
void KWSpark::push(std::optional<std::int64_t> rank) {
    if (size_ == kCapacity) return;
    points_[size_++] =
        rank ? static_cast<std::uint8_t>(std::min<std::int64_t>(std::max<std::int64_t>(*rank, 1), 100) - 1) : kNone;
}

std::optional<double> KWSpark::operator[](std::size_t i) const {
    if (i >= size_ || points_[i] == kNone) return std::nullopt;
    // Scales to 0 for rank 1 and 1 for rank 100 or deeper; rank 50 gives 49 / 99, about 0.49.
    return static_cast<double>(points_[i]) / 99.0;
}

KWSpark::operator Heights() const {
    Heights heights;
    heights.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) heights.push_back((*this)[i]);
    return heights;
}

KWRowList::KWRowList(std::vector<KWRow> rows) : rows_(std::make_shared<const std::vector<KWRow>>(std::move(rows))) {}

// The positions index into the shared rows, so those must be the same list the positions were
// computed from.
KWRowList::KWRowList(std::shared_ptr<const std::vector<KWRow>> rows, std::vector<std::uint32_t> positions)
    : rows_(std::move(rows)), positions_(std::move(positions)), all_(false) {}

bool KWRowList::operator==(const KWRowList& other) const {
    if (size() != other.size()) return false;
    // Shared storage with equal positions settles it without comparing rows. Otherwise the visible
    // rows are compared in order, so a filtered view can equal a full list.
    if (rows_ == other.rows_ && all_ == other.all_ && positions_ == other.positions_) return true;
    return std::equal(begin(), end(), other.begin());
}

KWRow::KWRow(const KWTerm& term) : id(term.term) {
    const auto& popularity = term.popularity;
    // A missing value is tested first and means waiting, even if the record says unmeasured. An
    // absent measured flag counts as a real value.
    if (!popularity || !popularity->pop100) pop = KWPop::waiting();
    else if (popularity->measured == false) pop = KWPop::noData();
    else pop = KWPop::value(*popularity->pop100);

    rank = term.rank;
    if (rank && term.rank7d) {
        // Out of range only far beyond any engine rank; then no change is shown.
        std::int64_t change = 0;
        // Week-ago minus current, so a climb is positive: from 11 to 9 gives 2, from 97 to 197
        // gives -100.
        if (!__builtin_sub_overflow(*term.rank7d, *rank, &change)) delta = change;
    }

    difficulty = term.difficulty;
    difficultyModel = term.difficultyModel;

    leader = term.leader.value_or("");
    note = term.note.value_or("");
    tags = term.tags.value_or(std::vector<std::string>{});
    tagsText = Text::join(tags, ", ");

    if (term.history) {
        const auto& history = *term.history;
        // Skips the oldest points when the history exceeds the spark's capacity, as push() would
        // otherwise drop the newest. The best rank therefore covers the same window as the drawn
        // line.
        const std::size_t from = history.size() > kSparkWindow ? history.size() - kSparkWindow : 0;
        for (std::size_t i = from; i < history.size(); ++i) {
            const auto& point = history[i];
            spark.push(point.rank);
            if (point.rank && (!best || *point.rank < *best)) best = *point.rank;
        }
    }
    rankDay = term.rankDay;
}

std::string KWRow::historyAccessibility() const {
    // Depends on the history window alone, so a current rank without any ranked history point
    // still reads as no history.
    if (!best) return "No rank history";
    return "Best #" + std::to_string(*best) + ", now " + (rank ? "#" + std::to_string(*rank) : "unranked");
}

KWDerived::KWDerived(const KWBoard& board) {
    // Gives the reference something lasting to bind to when the board has no terms, so neither
    // case copies the list.
    static const std::vector<KWTerm> kNone;
    const std::vector<KWTerm>& terms = board.terms ? *board.terms : kNone;
    std::vector<KWRow> built;
    built.reserve(terms.size());
    haystacks_.reserve(terms.size());

    std::int64_t weekAgo = 0;
    bool weekAgoKnown = false;
    std::optional<std::string> newest;
    std::set<std::string> allTags;
    std::vector<const KWTerm*> ranked;

    for (const auto& term : terms) {
        built.emplace_back(term);
        // Lowercased once here, because shown() searches these texts with a lowercased query.
        haystacks_.push_back(Text::lower(term.term + " " + term.note.value_or("")));

        if (!term.rank) {
            ++stats.unranked;
        } else if (inTopTen(*term.rank)) {
            ++stats.top10;
            if (*term.rank == 1) ++stats.top1;
        }
        if (term.rank7d) {
            // Separates "no week-ago data", which leaves the total absent, from a known total of
            // 0.
            weekAgoKnown = true;
            if (inTopTen(*term.rank7d)) ++weekAgo;
        }
        if (holdsPopularity(term)) ++stats.synced;
        else ++stats.waiting;

        // An empty day never stands in for a missing one.
        if (term.rankDay && (newest ? *term.rankDay > *newest : !term.rankDay->empty())) newest = term.rankDay;
        if (term.tags) allTags.insert(term.tags->begin(), term.tags->end());
        if (term.rank) ranked.push_back(&term);
        if (term.note && !term.note->empty()) hasNotes = true;
    }

    rows = KWRowList(std::move(built));
    stats.tracked = static_cast<std::int64_t>(terms.size());
    if (weekAgoKnown) stats.top10WeekAgo = weekAgo;
    // The board's own newest day wins; the newest day found among the terms is the fallback.
    if (board.stale && board.stale->newestRankDay) stats.checkedDay = board.stale->newestRankDay;
    else stats.checkedDay = newest;

    // std::set orders std::string by bytes, which for UTF-8 is code-point order.
    tags.assign(allTags.begin(), allTags.end());

    const std::size_t seedCount = std::min<std::size_t>(3, ranked.size());
    // Sorts just the best three ranks to the front, with ties broken by term so the result is
    // stable. Ranks 12, 6, 11 and 9 yield the terms at 6, 9 and 11.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(seedCount), ranked.end(),
                      [](const KWTerm* a, const KWTerm* b) {
                          if (*a->rank != *b->rank) return *a->rank < *b->rank;
                          return a->term < b->term;
                      });
    for (std::size_t i = 0; i < seedCount; ++i) seeds.push_back(ranked[i]->term);
}

std::map<std::string, std::optional<std::int64_t>> KWDerived::tracked() const {
    std::map<std::string, std::optional<std::int64_t>> out;
    // If a term occurs twice, the later row's rank wins.
    for (const KWRow& row : rows) out.insert_or_assign(row.id, row.rank);
    return out;
}

KWRowList KWDerived::shown(const std::string& filter, const std::string& tag, const std::vector<KWSort>& sort) const {
    const std::string query = Text::lower(KWText::trimSpaces(filter));
    std::vector<std::uint32_t> keep;
    keep.reserve(rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        // The tag must match whole and in exact case, while the text filter below accepts any part
        // of the term or note.
        if (!tag.empty() && std::find(rows[i].tags.begin(), rows[i].tags.end(), tag) == rows[i].tags.end()) continue;
        if (!query.empty() && haystacks_[i].find(query) == std::string::npos) continue;
        keep.push_back(i);
    }
    if (!sort.empty()) {
        // The first column that differs decides. Rows equal in every column keep board order,
        // because the sort is stable; with no columns at all, board order stays as it is.
        std::stable_sort(keep.begin(), keep.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const auto& column : sort) {
                const int order = compareBy(rows[a], rows[b], column.key);
                if (order != 0) return column.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    return KWRowList(rows.source(), std::move(keep));
}

namespace KWDay {

namespace {

QDate localDay(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

}  // namespace

std::string iso() { return iso(Clock::current().now()); }

std::string iso(std::chrono::system_clock::time_point now) {
    return localDay(now).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::optional<std::string> shortLabel(const std::optional<std::string>& day) {
    if (!day) return std::nullopt;
    // Compared as text, so just the yyyy-MM-dd form can match today.
    if (*day == iso()) return std::string("today");
    const QDate date = QDate::fromString(QString::fromStdString(*day), QStringLiteral("yyyy-MM-dd"));
    // Text that is not a valid date is shown unchanged instead of being hidden.
    if (!date.isValid()) return day;
    return QLocale::system().toString(date, QStringLiteral("MMM d")).toStdString();
}

}  // namespace KWDay
