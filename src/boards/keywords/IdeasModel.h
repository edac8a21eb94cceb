#pragma once
// The data side of the find-keywords panel: the request of each source, how
// a reply becomes rows and a one-line note, completing missing popularity
// through the signed-in ads session, the popularity filter, picking and
// tracking. Every request is tagged: a reply of a request that a newer one
// or a change of source has overtaken is dropped.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "boards/keywords/IdeasRecords.h"
#include "engine/Engine.h"
#include "feeds/CommandRecords.h"

class FeedRunner;

// The ads console session as the panel uses it; the window installs the real one.
class IdeasConsole {
public:
    virtual ~IdeasConsole() = default;
    // Absent until a session check has answered.
    virtual std::optional<bool> connected() const = 0;
    // What a running popularity fetch is doing; absent while none runs.
    virtual std::optional<std::string> progress() const = 0;
    // Reads and stores the popularity of the terms; `done` runs on `context`'s
    // thread with null or the failure.
    virtual void fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                               std::function<void(std::exception_ptr)> done) = 0;
};

class IdeasModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::string app;
        std::string cc;
        std::map<std::string, std::optional<std::int64_t>> tracked;  // board term -> rank
        std::vector<std::string> seeds;
        bool connected = false;  // for the autocomplete note
        // Tracks the terms for the board's app and country; answers whether it worked.
        std::function<void(const std::vector<std::string>&, std::function<void(bool)>)> track;
    };

    // `feeds` null: the shared runner; `console` null: never connected.
    IdeasModel(Inputs inputs, IdeasConsole* console, FeedRunner* feeds = nullptr, QObject* parent = nullptr);

    static constexpr std::array<std::int64_t, 5> kPopStops = {0, 5, 20, 40, 60};

    const Inputs& inputs() const { return inputs_; }
    IdeasConsole* console() const { return console_; }
    IdeaTool tool() const { return tool_; }
    const std::string& query() const { return query_; }
    const std::string& genre() const { return genre_; }
    const std::vector<IdeaRow>& rows() const { return rows_; }
    const std::optional<std::string>& note() const { return note_; }
    const std::optional<std::string>& busy() const { return busy_; }
    const std::vector<std::string>& genres() const { return genres_; }
    std::int64_t minPop() const { return minPop_; }
    const std::set<std::string>& picked() const { return picked_; }
    const std::optional<std::int64_t>& added() const { return added_; }

    // A new source drops the results, the note and the ticks; the query stays.
    void setTool(IdeaTool tool);
    void setQuery(std::string query);
    void setGenre(std::string genre);
    void setMinPop(std::int64_t minPop);
    // Copies the frozen state in, without any request.
    void applyPreview(const IdeasPreview& preview);
    // The board's tracked keywords, seeds and sign-in as they change; the
    // panel's own state (source, query, results, ticks) stays.
    void setBoard(std::map<std::string, std::optional<std::int64_t>> tracked, std::vector<std::string> seeds,
                  bool connected);

    // Runs the request of the current source.
    void get();
    void loadHints();
    void loadSuggest(std::int64_t score);
    void loadTop();
    void run(Engine::Command args, std::string label);

    // The host calls this when the console publishes a new state (a fetch
    // started elsewhere shows its progress here too).
    void consoleChanged() { emit changed(); }

    // Whether Get may start now.
    bool canGet() const;
    // The sentence shown for a failed request.
    std::string friendly(std::exception_ptr error) const;
    // The term is on the board, or the engine says it is tracked.
    bool isTracked(const IdeaRow& row) const;
    std::vector<IdeaRow> shown() const;
    std::vector<std::string> toTrack() const;
    // Picks or unpicks a row; a row already tracked cannot be picked.
    void toggle(const IdeaRow& row);
    void doTrack(std::vector<std::string> terms);

    // How the "Tracked n" state is ended later; tests run it by hand.
    using Later = std::function<void(std::chrono::milliseconds, QObject*, std::function<void()>)>;
    void setLater(Later later) { later_ = std::move(later); }

signals:
    void changed();

private:
    bool consoleConnected() const;
    bool current(std::uint64_t tag) const { return tag == tag_; }
    void fail(std::uint64_t tag, std::exception_ptr error);
    void apply(std::uint64_t tag, const IdeasFeed& reply, std::optional<std::string> extra);
    void askHints(std::uint64_t tag, bool asked);
    void hintsReplied(std::uint64_t tag, const HintsFeed& reply, bool asked);
    FeedRunner& runner() const;

    Inputs inputs_;
    IdeasConsole* console_;
    FeedRunner* feeds_;
    Later later_;

    IdeaTool tool_ = IdeaTool::hints;
    std::string query_;
    std::string genre_;
    std::vector<IdeaRow> rows_;
    std::optional<std::string> note_;
    std::optional<std::string> busy_;
    std::vector<std::string> genres_;
    std::int64_t minPop_ = 0;
    std::set<std::string> picked_;
    std::optional<std::int64_t> added_;
    std::uint64_t tag_ = 0;  // the newest request's tag
};
