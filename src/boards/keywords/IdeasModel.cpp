/*
 * Keeps the find-keywords panel's state and turns requests into rows and a note, emitting
 * changed() after each update. get() picks a loader by source; run() or loadHints() takes a fresh
 * tag, and the reply ends in apply(), hintsReplied() or fail(), which all check that tag before
 * touching the shared rows_, note_ and busy_. When a reply lacks popularity and the console is
 * connected, the missing terms are fetched and the same command is sent a second time. Picked or
 * typed terms leave through doTrack().
 */
#include "boards/keywords/IdeasModel.h"

#include <algorithm>

#include <QPointer>
#include <QTimer>

#include "base/Text.h"
#include "boards/keywords/KWText.h"
#include "feeds/FeedRunner.h"
#include "ui/kit/UserMessage.h"

namespace {

constexpr auto kAddedFor = std::chrono::milliseconds(1600);

}  // namespace

IdeasModel::IdeasModel(Inputs inputs, IdeasConsole* console, FeedRunner* feeds, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), console_(console), feeds_(feeds) {
    // The timer is bound to the context object, so work still pending when that object is
    // destroyed does not run.
    later_ = [](std::chrono::milliseconds after, QObject* context, std::function<void()> work) {
        QTimer::singleShot(after, context, std::move(work));
    };
}

void IdeasModel::setTool(IdeaTool tool) {
    // Choosing the current source again keeps its results, its ticks and any request under way.
    if (tool == tool_) return;
    tool_ = tool;
    rows_.clear();
    note_.reset();
    picked_.clear();
    // A reply still on its way belongs to the old source.
    ++tag_;
    busy_.reset();
    emit changed();
}

void IdeasModel::setQuery(std::string query) {
    query_ = std::move(query);
    emit changed();
}

void IdeasModel::setGenre(std::string genre) {
    genre_ = std::move(genre);
    emit changed();
}

void IdeasModel::setMinPop(std::int64_t minPop) {
    minPop_ = minPop;
    emit changed();
}

void IdeasModel::applyPreview(const IdeasPreview& preview) {
    query_ = preview.query;
    rows_ = preview.rows;
    picked_ = preview.picked;
    note_ = preview.note;
    emit changed();
}

void IdeasModel::setBoard(std::map<std::string, std::optional<std::int64_t>> tracked, std::vector<std::string> seeds,
                          bool connected) {
    // An unchanged board returns before the signal, so repeating the same values causes no redraw.
    if (tracked == inputs_.tracked && seeds == inputs_.seeds && connected == inputs_.connected) return;
    inputs_.tracked = std::move(tracked);
    inputs_.seeds = std::move(seeds);
    inputs_.connected = connected;
    // A ticked term that is now on the board can no longer be picked.
    std::erase_if(picked_, [this](const std::string& term) { return inputs_.tracked.count(term) > 0; });
    emit changed();
}

// Comparing the optional with true makes both "not answered yet" and "signed out" count as not
// connected.
bool IdeasModel::consoleConnected() const { return console_ && console_->connected() == true; }

// Does not consult canGet(), so the caller checks that first. A call while another request runs
// overtakes it, because the new request takes a newer tag.
void IdeasModel::get() {
    switch (tool_) {
    case IdeaTool::hints: return loadHints();
    case IdeaTool::suggest: return loadSuggest(0);
    case IdeaTool::top: return loadTop();
    case IdeaTool::rivals: return run({"competitors", inputs_.cc, query_, "--app", inputs_.app}, "Reading the top 15 apps…");
    }
}

void IdeasModel::loadSuggest(std::int64_t score) {
    Engine::Command args{"suggest", inputs_.app, inputs_.cc};
    if (!query_.empty()) {
        args.push_back("--seed");
        args.push_back(query_);
    }
    // A score of 0 leaves the option out altogether, which is how get() asks for plain
    // suggestions; a positive score also changes the busy label.
    if (score > 0) {
        args.push_back("--score");
        args.push_back(std::to_string(score));
    }
    run(std::move(args), score > 0 ? "Scoring difficulty…" : "Asking Apple Ads…");
}

void IdeasModel::loadTop() {
    Engine::Command args{"top", inputs_.cc, "--limit", "500"};
    if (!genre_.empty()) {
        args.push_back("--genre");
        args.push_back(genre_);
    }
    run(std::move(args), "Loading Apple's top searches…");
}

// The rows of the previous successful reply stay in place; just the note and the busy label
// change. An overtaken request leaves even those alone, since they now describe the newer one.
void IdeasModel::fail(std::uint64_t tag, std::exception_ptr error) {
    if (!current(tag)) return;
    note_ = friendly(error);
    busy_.reset();
    emit changed();
}

void IdeasModel::run(Engine::Command args, std::string label) {
    // The callbacks capture this number by value. If tag_ goes from 4 to 5 here and another
    // request raises it to 6, current(5) is false and the late reply is dropped.
    const std::uint64_t tag = ++tag_;
    busy_ = std::move(label);
    emit changed();
    Feed::deliver(
        runner().run<IdeasFeed>(args, "kw_engine.py"), this,
        [this, tag, args](IdeasFeed first) {
            if (!current(tag)) return;
            // A missing list and an empty one both mean nothing is left to fetch, so the first
            // reply is final.
            const std::vector<std::string> need = first.needPop.value_or(std::vector<std::string>{});
            if (need.empty()) return apply(tag, first, std::nullopt);
            if (!consoleConnected()) {
                // Set before apply(), which leaves the note alone while terms are still missing
                // and the console is not connected.
                note_ = "Connect Apple Ads for the popularity of " + std::to_string(need.size()) + " more terms.";
                return apply(tag, first, std::nullopt);
            }
            busy_ = "Apple popularity for " + std::to_string(need.size()) + " terms…";
            emit changed();
            // The stored popularity reaches the rows by running the same command again. One tag
            // covers all three steps, so a newer request cancels the chain wherever it stands. If
            // the fetch or the second run fails, the first reply is still shown, with the failure
            // passed along for the note.
            console_->fetchAndStore(inputs_.cc, need, this, [this, tag, args, first](std::exception_ptr fetchFailure) {
                if (!current(tag)) return;
                if (fetchFailure) return apply(tag, first, UserMessage::plain(fetchFailure));
                Feed::deliver(
                    runner().run<IdeasFeed>(args, "kw_engine.py"), this,
                    [this, tag](IdeasFeed second) { apply(tag, second, std::nullopt); },
                    [this, tag, first](std::exception_ptr secondFailure) {
                        apply(tag, first, UserMessage::plain(secondFailure));
                    });
            });
        },
        [this, tag](std::exception_ptr error) { fail(tag, error); });
}

void IdeasModel::apply(std::uint64_t tag, const IdeasFeed& reply, std::optional<std::string> extra) {
    if (!current(tag)) return;
    rows_ = reply.rows.value_or(std::vector<IdeaRow>{});
    // A reply without genres keeps the earlier list, so the genre choices do not vanish when
    // another source answers.
    if (reply.genres) genres_ = *reply.genres;

    // The order here is the order in the note: 120 candidates and the month "October" give "120
    // phrases checked · Apple Ads, October", with errors following.
    std::vector<std::string> parts;
    if (reply.candidates) parts.push_back(std::to_string(*reply.candidates) + " phrases checked");
    if (reply.month) parts.push_back("Apple Ads, " + *reply.month);
    if (reply.errors) parts.insert(parts.end(), reply.errors->begin(), reply.errors->end());
    if (reply.consoleError) parts.push_back(UserMessage::plain(*reply.consoleError));
    if (extra) parts.push_back(*extra);

    // While phrases still lack popularity and the console is not connected,
    // the note keeps asking to connect (or what it said before).
    if (!reply.needPop || reply.needPop->empty() || consoleConnected()) {
        if (parts.empty()) note_.reset();
        else note_ = Text::join(parts, " · ");
    }
    // Clearing the label is what lets canGet() allow the next request.
    busy_.reset();
    emit changed();
}

void IdeasModel::loadHints() {
    const std::uint64_t tag = ++tag_;
    busy_ = "Asking the App Store…";
    emit changed();
    askHints(tag, false);
}

FeedRunner& IdeasModel::runner() const { return feeds_ ? *feeds_ : FeedRunner::shared(); }

// The tag comes from loadHints() and is reused for the second round, so both rounds count as one
// request. The flag tells hintsReplied() whether the popularity fetch has already been tried.
void IdeasModel::askHints(std::uint64_t tag, bool asked) {
    Feed::deliver(
        runner().run<HintsFeed>({"hints", inputs_.cc, query_}, "kw_engine.py"), this,
        [this, tag, asked](HintsFeed reply) { hintsReplied(tag, reply, asked); },
        [this, tag](std::exception_ptr error) { fail(tag, error); });
}

void IdeasModel::hintsReplied(std::uint64_t tag, const HintsFeed& reply, bool asked) {
    if (!current(tag)) return;
    const std::vector<Hint> hints = reply.hints.value_or(std::vector<Hint>{});
    // The asked flag limits this to one fetch. Without it, terms that stay without console
    // popularity would make the two methods call each other endlessly.
    if (!asked && consoleConnected()) {
        // "console" and "suggest" mark a value already read from the console.
        std::vector<std::string> need;
        for (const auto& hint : hints) {
            const auto& source = hint.popularity ? hint.popularity->source : std::nullopt;
            if (!source || (*source != "console" && *source != "suggest")) need.push_back(hint.term);
        }
        if (!need.empty()) {
            console_->fetchAndStore(inputs_.cc, need, this, [this, tag](std::exception_ptr) {
                // A failed fetch still asks again: the hints themselves are worth showing.
                if (current(tag)) askHints(tag, true);
            });
            // Rows and the busy label are left as they are, because the second round will finish
            // the request.
            return;
        }
    }
    rows_.clear();
    bool missing = false;
    for (const auto& hint : hints) {
        IdeaRow row;
        row.term = hint.term;
        if (hint.popularity) {
            row.pop = hint.popularity->pop100;
            row.measured = hint.popularity->measured;
        }
        row.source = "autocomplete";
        // One row without a value is enough to bring up the connect note below, provided the
        // board's own connected flag is off.
        missing = missing || !row.pop;
        rows_.push_back(std::move(row));
    }
    if (!inputs_.connected && missing) note_ = "Popularity fills in once Apple Ads is connected.";
    else note_.reset();
    busy_.reset();
    emit changed();
}

bool IdeasModel::canGet() const {
    if (busy_) return false;
    // These two sources send the typed query as a required argument, so blanks alone do not count.
    // The others can run without a query.
    if (tool_ == IdeaTool::hints || tool_ == IdeaTool::rivals) return !KWText::trimSpaces(query_).empty();
    return true;
}

std::string IdeasModel::friendly(std::exception_ptr error) const {
    // The error is recognised by its text, so this depends on Feed::describe() keeping the
    // engine's exception name.
    if (Feed::describe(error).find("NotImplementedError") != std::string::npos)
        return IdeaToolText::rawValue(tool_) + " isn't in this build yet. Autocomplete works everywhere.";
    return UserMessage::plain(error);
}

bool IdeasModel::isTracked(const IdeaRow& row) const {
    return inputs_.tracked.count(row.term) > 0 || row.tracked == true;
}

std::vector<IdeaRow> IdeasModel::shown() const {
    // Zero means no filter, so rows without popularity show too. Any other minimum needs a value
    // that is not marked unmeasured: at 20, a row with 29 stays, while 5, an absent value or an
    // unmeasured 40 drops out. An absent measured flag counts as measured.
    if (minPop_ == 0) return rows_;
    std::vector<IdeaRow> out;
    for (const auto& row : rows_)
        if (row.pop && row.measured != false && *row.pop >= minPop_) out.push_back(row);
    return out;
}

std::vector<std::string> IdeasModel::toTrack() const {
    // Ticks take precedence; the typed text is used just when nothing is ticked.
    if (!picked_.empty()) return {picked_.begin(), picked_.end()};
    std::vector<std::string> out;
    std::size_t from = 0;
    // For "Chess, go", 9 characters long, the first comma at 5 gives "chess" and moves from to 6.
    // No further comma is found, so the end is used, giving "go", and from becomes 10, which ends
    // the loop. Empty pieces and terms already on the board are skipped.
    while (from <= query_.size()) {
        std::size_t comma = query_.find(',', from);
        if (comma == std::string::npos) comma = query_.size();
        const std::string piece = Text::lower(Text::trim(query_.substr(from, comma - from)));
        if (!piece.empty() && inputs_.tracked.count(piece) == 0) out.push_back(piece);
        from = comma + 1;
    }
    return out;
}

void IdeasModel::toggle(const IdeaRow& row) {
    if (isTracked(row)) return;
    // erase() returns how many entries it removed, so 0 means the term was not ticked and is now
    // added.
    if (!picked_.erase(row.term)) picked_.insert(row.term);
    emit changed();
}

void IdeasModel::doTrack(std::vector<std::string> terms) {
    if (terms.empty() || !inputs_.track) return;
    // The answer may come after the panel has closed. The guarded pointer turns null when the
    // model is destroyed, so both callbacks test it before use.
    QPointer<IdeasModel> self(this);
    inputs_.track(terms, [self, terms](bool ok) {
        // A failed attempt keeps the ticks and the query, so the user can try again.
        if (!self || !ok) return;
        for (const auto& term : terms) self->picked_.erase(term);
        const std::string query = Text::lower(self->query_);
        for (const auto& term : terms) {
            if (query.find(term) == std::string::npos) continue;
            // With results on screen the query stays, since the rows came from it.
            if (self->rows_.empty()) self->query_.clear();  // the user tracked what they typed
            break;
        }
        self->added_ = static_cast<std::int64_t>(terms.size());
        emit self->changed();
        self->later_(kAddedFor, self, [self] {
            if (!self) return;
            self->added_.reset();
            emit self->changed();
        });
    });
}
