#include "feeds/KWListReader.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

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
    // A part of a board counts its keywords from `first`, as the whole
    // board's would; its freshness is then read by finishStale(), once the
    // parts after it are done.
    explicit RecordSink(std::size_t first = 0, bool staleAtEnd = true) : next_(first), staleAtEnd_(staleAtEnd) {}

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
        if (staleAtEnd_) finishStale();
    }
    void finishStale() {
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
    bool staleAtEnd_ = true;
    std::exception_ptr failure_;
    const Path top_;
    const Path termsAt_{&top_, "terms"};
};

constexpr int kHelperNice = 10;

// What the reply's envelope would carry for a failure while reading: the
// engine's message, as valid text.
Feed::Failure engineFailure(const std::exception& error) { return Feed::Failure(Text::validUtf8(error.what())); }

}  // namespace

std::optional<KWList> read(const Engine::Command& command, EngineDatabase* database, std::stop_token stop) {
    RecordSink sink;
    try {
        if (!Engine::dispatchBoard(command, sink, database, stop)) return std::nullopt;
    } catch (const std::exception& error) {
        throw engineFailure(error);
    }
    return sink.take();
}

namespace {

// A board read in parts that meets a write this many times is read whole.
constexpr int kPartedAttempts = 2;

// Changes whenever another connection commits to the file, so the same value
// before and after a read in parts means every part saw the same database.
Value dataVersion(EngineDatabase& db) { return db.scalar("PRAGMA data_version"); }

// The whole board in one read transaction: one picture of the database
// however many writes land meanwhile.
KWList readWhole(const Engine::Command& command, EngineDatabase& db, std::stop_token stop) {
    try {
        return db.transaction(false, [&] { return *read(command, &db, stop); });
    } catch (const Feed::Failure&) {
        throw;
    } catch (const FeedRecord::DecodeFailure&) {
        throw;
    } catch (const std::exception& error) {
        throw engineFailure(error);
    }
}

struct Part {
    Engine::BoardPart range;
    std::unique_ptr<RecordSink> sink;
    std::exception_ptr thrown;
};

// Reads each part on a connection and thread of its own, the first on
// `first`. Every part runs to its end, so the failure reported is the one
// the whole board's read would meet first.
void readEach(std::vector<Part>& board, const Engine::Command& command, const std::filesystem::path& database,
              EngineDatabase& first, std::stop_token stop) {
    auto run = [&](Part& part, EngineDatabase* db) {
        try {
            std::unique_ptr<EngineDatabase> own;
            if (!db) db = (own = std::make_unique<EngineDatabase>(database)).get();
            Engine::dispatchBoardPart(command, part.range, *part.sink, db, stop);
        } catch (...) {
            part.thrown = std::current_exception();
        }
    };
    for (auto& part : board) part.sink = std::make_unique<RecordSink>(part.range.first, false);
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < board.size(); ++i) {
        try {
            helpers.emplace_back([&run, &part = board[i]] {
                // Beside a window's start the helpers yield to its thread, so the
                // first frame comes as soon as without them; idle cores they take whole.
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHelperNice);
                run(part, nullptr);
            });
        } catch (const std::system_error&) {
            run(board[i], nullptr);  // no thread to be had: the part is read here
        }
    }
    run(board.front(), &first);
    for (auto& helper : helpers) helper.join();
}

KWList joined(std::vector<Part>& board) {
    for (auto& part : board) {
        if (!part.thrown) continue;
        try {
            std::rethrow_exception(part.thrown);
        } catch (const std::exception& error) {
            throw engineFailure(error);
        }
    }
    board.front().sink->finishStale();
    KWList list = board.front().sink->take();
    for (std::size_t i = 1; i < board.size(); ++i) {
        std::vector<TrackedTerm> terms = std::move(*board[i].sink->take().terms);
        list.terms->insert(list.terms->end(), std::make_move_iterator(terms.begin()),
                           std::make_move_iterator(terms.end()));
    }
    return list;
}

}  // namespace

std::optional<KWList> readParts(const Engine::Command& command, const std::filesystem::path& database,
                                std::size_t parts, std::stop_token stop, std::size_t minimum) {
    if (!Engine::boardCommand(command)) return std::nullopt;
    std::unique_ptr<EngineDatabase> first;
    try {
        first = std::make_unique<EngineDatabase>(database);
    } catch (const std::exception& error) {
        throw engineFailure(error);
    }
    // Each part reads in a transaction of its own: a write that lands
    // between them would reach some parts only, so the read is begun again.
    for (int attempt = 0; attempt < kPartedAttempts; ++attempt) {
        std::vector<Part> board;
        Value version;
        try {
            version = dataVersion(*first);
            std::optional<std::vector<Engine::BoardPart>> plan =
                Engine::dispatchBoardParts(command, parts, minimum, first.get(), stop);
            for (auto& range : *plan) board.push_back({std::move(range), nullptr, nullptr});
        } catch (const std::exception& error) {
            throw engineFailure(error);
        }
        if (board.size() == 1) break;
        readEach(board, command, database, *first, stop);
        bool landed = true;
        try {
            landed = dataVersion(*first) != version;
        } catch (const std::exception&) {
            // Whether a write landed is unknown: the whole read below tells.
        }
        if (!landed || stop.stop_requested()) return joined(board);
    }
    return readWhole(command, *first, stop);
}

std::size_t partsHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return static_cast<std::size_t>(std::clamp(cpus, 1, 4));
}

}  // namespace KWListReader
