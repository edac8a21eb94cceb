#pragma once
// One SQLite connection to the keyword database: opened with WAL and a busy
// timeout, migrated to schema version 2, with one retry on a locked database.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

class EngineDatabase {
public:
    using Row = std::vector<Engine::Value>;
    using Params = std::vector<Engine::Value>;

    // The row a statement stands on, read in place: typed cells without a
    // copy, valid until the reader returns.
    class Cells {
    public:
        enum class Type { integer, real, text, blob, null };
        explicit Cells(sqlite3_stmt* statement) : statement_(statement) {}
        int size() const;
        Type type(int column) const;
        std::int64_t integer(int column) const;
        double real(int column) const;
        std::string_view text(int column) const;  // the bytes as stored, a BLOB's too
        Engine::Value value(int column) const;    // as query() gives the cell: a BLOB as null

    private:
        sqlite3_stmt* statement_;
    };
    using RowReader = std::function<void(const Cells&)>;

    // A statement stepped by its reader, one row at a time, so that reads
    // ordered alike can walk side by side. No retry: a read that stands on
    // rows cannot start again.
    class Rows {
    public:
        Rows(EngineDatabase& database, const std::string& sql, const Params& params);
        ~Rows();
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        // Steps to the next row; false once there is none.
        bool next();
        // Runs the statement anew with `params`, from its first row: one
        // statement for a question asked of many keywords.
        void again(const Params& params);
        // The row next() stepped to, valid until the following next().
        const Cells& cells() const { return cells_; }

    private:
        EngineDatabase& database_;
        sqlite3_stmt* statement_;
        Cells cells_;
        bool done_ = false;
    };

    // VT_DB when set and not empty, else $XDG_DATA_HOME/Ostralyn/keywords.sqlite.
    static std::filesystem::path defaultURL();

    // For a process whose every connection stays with one thread at a time:
    // connections opened afterwards take no lock of their own around each
    // call, which a large read makes millions of times.
    static void connectionsStayOnOneThread();
    // For a short-lived process: SQLite's page cache takes memory page by
    // page as reads need it, instead of first setting aside (and touching)
    // twenty pages per connection. Takes effect only before SQLite's first use.
    static void pageCacheGrowsOnDemand();

    explicit EngineDatabase(const std::filesystem::path& url, bool inMemory = false);
    ~EngineDatabase();
    EngineDatabase(const EngineDatabase&) = delete;
    EngineDatabase& operator=(const EngineDatabase&) = delete;

    std::vector<Row> query(const std::string& sql, const Params& params = {});
    // Hands each row to `reader` as SQLite steps to it, so large reads build
    // their reply without a table of cells in between. Retried once on a
    // locked database while no row has been handed over.
    void each(const std::string& sql, const Params& params, const RowReader& reader);
    Engine::Value scalar(const std::string& sql, const Params& params = {});
    void script(const std::string& sql);

    template <typename Body>
    auto transaction(bool immediate, Body&& body) -> std::invoke_result_t<Body> {
        using Result = std::invoke_result_t<Body>;
        if constexpr (std::is_void_v<Result>) {
            runTransaction(immediate, [&] { body(); });
        } else {
            std::optional<Result> result;
            runTransaction(immediate, [&] { result.emplace(body()); });
            return std::move(*result);
        }
    }

    // Prepare, bind, step and finalise once, without retry.
    std::vector<Row> run(const std::string& sql, const Params& params = {});

    sqlite3* handle() const { return handle_; }

    // Why this process may not change the file (see DatabaseFile::readOnly);
    // none when it was opened for writing.
    const std::optional<std::string>& readOnly() const { return readOnly_; }
    // Throws the failure that a write would meet, for work that must not
    // start (and ask the App Store) when its results cannot be stored.
    void requireWritable() const;

    // Opens an existing file only to read it, by the rule for a file this
    // process may not change; never creates or migrates it. Throws Failure
    // when it cannot be read.
    static std::unique_ptr<EngineDatabase> reader(const std::filesystem::path& url);

    // The schema text that a database below version 2 is given.
    static const std::string& schema();

private:
    // A prepared statement with its parameters bound; the caller finalises it.
    sqlite3_stmt* prepare(const std::string& sql, const Params& params);
    void bind(sqlite3_stmt* statement, const Params& params);
    void step(const std::string& sql, const Params& params, const RowReader& reader);
    void migrate();
    void runTransaction(bool immediate, const std::function<void()>& body);
    // Executes a script, once more on SQLITE_BUSY or SQLITE_LOCKED; returns
    // the final result code and leaves SQLite's message in `message`.
    int exec(const std::string& sql, std::string* message = nullptr);
    bool mayRetryInside() const;
    // Throws "OperationalError: " + text, naming why a read-only file is so.
    [[noreturn]] void fail(const std::string& text) const;

    EngineDatabase() = default;

    sqlite3* handle_ = nullptr;
    std::optional<std::string> readOnly_;
    bool inTransaction_ = false;
};

// While alive, statements on the database end as "interrupted" once the
// token asks to stop; a token that can never stop changes nothing.
class DatabaseStop {
public:
    DatabaseStop(EngineDatabase& database, std::stop_token stop);
    ~DatabaseStop();
    DatabaseStop(const DatabaseStop&) = delete;
    DatabaseStop& operator=(const DatabaseStop&) = delete;

private:
    sqlite3* handle_ = nullptr;
    std::stop_token stop_;
};

namespace Engine {
// True for a failure whose message says the database is locked.
bool locked(const std::exception& error);
}
