/*
 * Turns one search text into a list of apps, countries and tracked keywords, and keeps a selected
 * row over that list. The free functions hold no state: hits() builds the rows and quickPick()
 * translates a chosen row for the window. In the model, a new query, app list or keyword reply
 * first updates its input, then recompute() rebuilds hits_ whole, and only then do the signals go
 * out, so listeners read finished rows. A pick by key or click ends in choose(), which reports the
 * row and closes the palette. closed_ is never reset, so a closed palette stays closed.
 */
#include "app/QuickSwitchModel.h"

#include <algorithm>
#include <exception>

#include <QString>

#include "base/Countries.h"
#include "feeds/FeedRunner.h"
#include "ui/kit/CountryFlag.h"

namespace QuickSwitch {
namespace {

constexpr std::size_t kCountryHits = 6;
constexpr std::size_t kKeywordHits = 8;

// Only spaces and tabs are trimmed, then the text is lower-cased (Unicode-aware).
std::string normalised(const std::string& q) {
    QString text = QString::fromStdString(q);
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.mid(begin, end - begin).toLower().toStdString();
}

std::string lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

std::string upper(const std::string& code) { return QString::fromStdString(code).toUpper().toStdString(); }

}  // namespace

// Groups are appended in a fixed order and nothing is ranked. With 7 matching apps, 10 matching
// countries and 9 matching terms the result has 7 + 6 + 8 = 21 rows, one more than the 20 that are
// laid out.
std::vector<Hit> hits(const std::vector<AppRow>& apps, bool hasApp, const std::vector<std::string>& terms,
                      const std::string& cc, const std::string& q) {
    const std::string query = normalised(q);
    std::vector<Hit> out;
    for (const AppRow& app : apps) {
        // Only the label and the name are searched, never an alias or the id.
        if (!query.empty() && lowered(app.label()).find(query) == std::string::npos &&
            lowered(app.name).find(query) == std::string::npos)
            continue;
        // The letter in front keeps rows of different kinds apart when their text is equal: the
        // country "us" becomes "cus", the keyword "us" becomes "kus".
        out.push_back({"a" + app.id, {Hit::Kind::Case::app, app.id}, app.label(),
                       app.offSale.value_or(false) ? "off sale" : "app"});
    }
    if (query.empty()) return out;

    // Counts matches, not codes looked at, so a match late in the code list still gets in while
    // fewer than six were found.
    std::size_t countries = 0;
    for (const std::string& code : Countries::codes()) {
        if (countries == kCountryHits) break;
        if (!Countries::matches(code, query)) continue;
        ++countries;
        out.push_back({"c" + code, {Hit::Kind::Case::country, code}, flag(code) + " " + Countries::name(code),
                       upper(code)});
    }

    if (!hasApp) return out;
    const std::string detail = "keyword · " + upper(cc);
    std::size_t keywords = 0;
    for (const std::string& term : terms) {
        if (keywords == kKeywordHits) break;
        // Tracked terms are stored lower-case already.
        if (term.find(query) == std::string::npos) continue;
        ++keywords;
        out.push_back({"k" + term, {Hit::Kind::Case::keyword, term}, term, detail});
    }
    return out;
}

RootModel::QuickPick quickPick(const Hit::Kind& kind) {
    using Pick = RootModel::QuickPick::Kind;
    switch (kind.kase) {
    case Hit::Kind::Case::app: return {Pick::app, kind.text};
    case Hit::Kind::Case::country: return {Pick::country, kind.text};
    case Hit::Kind::Case::keyword: return {Pick::keyword, kind.text};
    }
    // Reached only by a value outside the three enumerators; it gives the function a result on
    // every path.
    return {Pick::app, kind.text};
}

}  // namespace QuickSwitch

QuickSwitchModel::QuickSwitchModel(Inputs inputs, FeedRunner* feeds, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), feeds_(feeds) {
    // The query is still empty here, so the rows are the full app list and the view has something
    // to draw before the first signal.
    recompute();
}

QuickSwitchModel::~QuickSwitchModel() { loading_.cancel(); }

void QuickSwitchModel::start() {
    if (started_ || closed_ || !inputs_.app) return;
    // Set before the read begins, so a second call cannot issue another one.
    started_ = true;
    FeedRunner& runner = feeds_ ? *feeds_ : FeedRunner::shared();
    loading_ = runner.run<KWList>({"list", inputs_.app->id, inputs_.cc}, "kw_engine.py");
    Feed::deliver(
        loading_, this,
        [this](KWList list) {
            if (closed_) return;
            terms_.clear();
            // A reply without a term list leaves terms_ empty, the same state as after a failed
            // read.
            if (list.terms)
                for (const TrackedTerm& term : *list.terms) terms_.push_back(term.term);
            // The results grow; the selection keeps its index.
            recompute();
            emit changed();
        },
        [this](std::exception_ptr) {
            // The runner has noted the failure in its ring; the palette works on without keywords.
            if (closed_) return;
            terms_.clear();
            recompute();
            emit changed();
        });
}

std::size_t QuickSwitchModel::shownCount() const { return std::min(hits_.size(), QuickSwitch::kShownRows); }

// The selection can point past the rows: it is 0 in an empty list, and it keeps its index when
// setApps() shortens the list. With the selection at 5 and 3 rows left the result is -1.
int QuickSwitchModel::highlighted() const { return sel_ >= 0 && std::size_t(sel_) < shownCount() ? sel_ : -1; }

void QuickSwitchModel::recompute() {
    hits_ = QuickSwitch::hits(inputs_.apps, inputs_.app.has_value(), terms_, inputs_.cc, q_);
}

void QuickSwitchModel::setQuery(const std::string& q) {
    if (q == q_) return;
    q_ = q;
    sel_ = 0;
    recompute();
    // Both signals go out even if the selection was already 0, because row 0 may now be a
    // different result.
    emit changed();
    emit selectionChanged();
}

void QuickSwitchModel::setApps(std::vector<AppRow> apps) {
    if (apps == inputs_.apps) return;
    inputs_.apps = std::move(apps);
    recompute();
    emit changed();
}

void QuickSwitchModel::down() {
    // Stops at the last row laid out, not the last result: 25 results give 19. An empty list gives
    // 0, so the selection never becomes negative.
    int last = shownCount() == 0 ? 0 : int(shownCount()) - 1;
    int next = std::min(sel_ + 1, last);
    if (next == sel_) return;
    sel_ = next;
    emit changed();
    emit selectionChanged();
}

void QuickSwitchModel::up() {
    int next = std::max(sel_ - 1, 0);
    if (next == sel_) return;
    sel_ = next;
    emit changed();
    emit selectionChanged();
}

bool QuickSwitchModel::activate() {
    // An index without a result behind it is refused here, which covers the empty list and one
    // that became shorter than the selection.
    if (sel_ < 0 || std::size_t(sel_) >= hits_.size()) return false;
    choose(hits_[std::size_t(sel_)]);
    return true;
}

void QuickSwitchModel::click(std::size_t row) {
    if (row >= shownCount()) return;
    choose(hits_[row]);
}

void QuickSwitchModel::choose(const QuickSwitch::Hit& hit) {
    // A copy: the pick may change the inputs of this palette before it closes.
    QuickSwitch::Hit::Kind kind = hit.kind;
    // The pick goes out before the close. If the pick itself closes the palette, the call below
    // finds closed_ set and returns.
    if (inputs_.pick) inputs_.pick(kind);
    close();
}

void QuickSwitchModel::close() {
    if (closed_) return;
    // Set before the callback, so a close() that comes back through inputs_.close ends at the test
    // above. The callback runs last, and no member is touched after it.
    closed_ = true;
    loading_.cancel();
    if (inputs_.close) inputs_.close();
}
