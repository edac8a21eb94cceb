#include "feeds/KWListReader.h"

#include <exception>

#include "base/Text.h"
#include "engine/EngineBoard.h"
#include "engine/EngineJson.h"
#include "feeds/FeedFailure.h"

namespace KWListReader {
namespace {

using Engine::BoardCell;
using Engine::BoardKeyword;
using Engine::Value;
using FeedRecord::Codec;
using FeedRecord::Path;
using Type = BoardCell::Type;

// An optional field as the decoder reads it: null leaves it without a value.
template <class T>
void readOptional(const Value& value, const Path& at, std::optional<T>& out) {
    if (!value.is_null()) out = Codec<T>::read(value, at);
}

// Cells of the expected type are taken as they are; any other goes through
// the decoder as the reply's value, which fails as the reply would.
std::string textCell(const BoardCell& cell, const Path& at) {
    if (cell.type == Type::text) return cell.asText();
    return Codec<std::string>::read(cell.value(), at);
}

std::optional<std::string> optionalTextCell(const BoardCell& cell, const Path& at) {
    if (cell.type == Type::null) return std::nullopt;
    return textCell(cell, at);
}

std::optional<std::int64_t> rankCell(const BoardCell& cell, const Path& at) {
    if (cell.type == Type::null) return std::nullopt;
    if (cell.type == Type::integer) return cell.integer;
    return Codec<std::int64_t>::read(cell.value(), at);
}

// The reply writer's checks, in the order it writes the keyword's keys, so
// the first value it cannot write fails here as it fails there.
void checkWritable(const BoardKeyword& keyword) {
    Engine::checkWritable(keyword.difficulty);
    Engine::checkWritable(keyword.difficultyModel);
    for (auto it = keyword.points.rbegin(); it != keyword.points.rend(); ++it) {
        it->day.checkWritable();
        it->rank.checkWritable();
    }
    Engine::checkWritable(keyword.leader);
    Engine::checkWritable(keyword.note);
    Engine::checkWritable(keyword.popularity);
    Engine::checkWritable(keyword.source);
    if (keyword.tags) Engine::checkWritable(*keyword.tags);
    Engine::checkWritable(keyword.term);
}

// The fields in TrackedTerm's order, which is the order the decoder meets them.
TrackedTerm termOf(const BoardKeyword& keyword, const Path& at) {
    TrackedTerm term;
    term.term = Codec<std::string>::read(keyword.term, Path{&at, "term"});
    readOptional(keyword.source, Path{&at, "source"}, term.source);
    readOptional(keyword.popularity, Path{&at, "popularity"}, term.popularity);
    const auto& points = keyword.points;
    if (!points.empty()) {
        term.rank = rankCell(points.front().rank, Path{&at, "rank"});
        term.rankDay = optionalTextCell(points.front().day, Path{&at, "rank_day"});
    }
    if (keyword.weekOld) term.rank7d = rankCell(keyword.weekOld->rank, Path{&at, "rank_7d"});
    const Path historyAt{&at, "history"};
    std::vector<RankPoint> history;
    history.reserve(points.size());
    std::size_t index = 0;
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const Path pointAt{&historyAt, {}, index++, true};
        RankPoint point;
        point.day = textCell(it->day, Path{&pointAt, "day"});
        point.rank = rankCell(it->rank, Path{&pointAt, "rank"});
        history.push_back(std::move(point));
    }
    term.history = std::move(history);
    readOptional(keyword.difficulty, Path{&at, "difficulty"}, term.difficulty);
    readOptional(keyword.difficultyModel, Path{&at, "difficulty_model"}, term.difficultyModel);
    readOptional(keyword.note, Path{&at, "note"}, term.note);
    readOptional(keyword.leader, Path{&at, "leader"}, term.leader);
    term.tags = keyword.tags ? Codec<std::vector<std::string>>::read(*keyword.tags, Path{&at, "tags"})
                             : std::vector<std::string>{};
    return term;
}

// Builds the record as the keywords arrive. A field that does not decode
// is held back until every row was read: the reply's text would have
// failed on a value it cannot write anywhere in the board first.
class RecordSink : public Engine::BoardSink {
public:
    void head(const std::string&, const std::string&, const Value& month, const Value& stale,
              std::size_t keywords) override {
        Engine::checkWritable(month);
        Engine::checkWritable(stale);
        list_.ok = true;
        list_.terms.emplace();
        list_.terms->reserve(keywords);
        stale_ = stale;
        attempt([&] { readOptional(month, Path{&top_, "popularity_month"}, list_.popularityMonth); });
    }

    void keyword(const BoardKeyword& keyword) override {
        checkWritable(keyword);
        const Path at{&termsAt_, {}, next_++, true};
        if (!failure_) attempt([&] { list_.terms->push_back(termOf(keyword, at)); });
    }

    void end() override {
        if (!failure_) attempt([&] { readOptional(stale_, Path{&top_, "stale"}, list_.stale); });
    }

    KWList take() {
        if (failure_) std::rethrow_exception(failure_);
        return std::move(list_);
    }

private:
    template <class Body>
    void attempt(Body body) {
        try {
            body();
        } catch (const FeedRecord::DecodeFailure&) {
            failure_ = std::current_exception();
        }
    }

    KWList list_;
    Value stale_;
    std::size_t next_ = 0;
    std::exception_ptr failure_;
    const Path top_;
    const Path termsAt_{&top_, "terms"};
};

}  // namespace

std::optional<KWList> read(const Engine::Command& command, EngineDatabase* database, std::stop_token stop) {
    RecordSink sink;
    try {
        if (!Engine::dispatchBoard(command, sink, database, stop)) return std::nullopt;
    } catch (const std::exception& error) {
        // What the reply's envelope would carry: the engine's message, as valid text.
        throw Feed::Failure(Text::validUtf8(error.what()));
    }
    return sink.take();
}

}  // namespace KWListReader
