/*
 * Opens a SQLite keyword database, brings it to schema version 2 and runs statements on it,
 * throwing Engine::Failure where SQLite refuses. A connection comes out writable and migrated, or
 * read-only with the reason kept in readOnly_ for the text of later write failures. Reads go from
 * prepare and bind into Rows, and step hands each row to a reader; query and scalar collect them
 * as values. A lock is waited out by the busy timeout, then tried once more by exec, query and
 * each. runTransaction sets inTransaction_ so that a retry can tell whether its transaction still
 * stands.
 */
#include "engine/EngineDatabase.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Files.h"
#include "base/Folders.h"
#include "base/Text.h"
#include "engine/DatabaseFile.h"

namespace {

// SQLite waits this long on a busy lock before it reports one. With the single retry on top, a
// call can block for about twice as long, 10 seconds.
constexpr int kBusyTimeoutMs = 5000;

// No flag: the library's own threading mode.
std::atomic<int> connectionLock{0};

// Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff gives 5, SQLITE_BUSY.
bool busyOrLocked(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Returns a copy, so the text outlives the sqlite3_close that callers make right after. The handle
// is null when SQLite could not even allocate a connection.
std::string message(sqlite3* handle) {
    return handle ? sqlite3_errmsg(handle) : "unable to open database file";
}

// SQLite's wording must pass through unchanged, since Engine::locked and EngineDatabase::fail
// search the text for known phrases.
[[noreturn]] void operational(const std::string& text) {
    throw Engine::Failure("OperationalError: " + text);
}

// SQLite would read a device or a FIFO as a database and leave its journal
// beside it (in /dev), so only a regular file, or a link to one, is opened.
void requireRegularFile(const std::filesystem::path& url) {
    struct stat info {};
    // stat follows links, so a link is judged by its target. A path that cannot be examined, such
    // as a file not made yet, passes here and is left to the steps that open it.
    if (::stat(url.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
    operational("unable to open database file (“" + url.string() + "” is not a regular file)");
}

// The data folder and a new database are private to the user, whichever
// process makes them first; the WAL files take the database's mode.
void makePrivately(const std::filesystem::path& url) {
    // A bare file name such as "keywords.sqlite" has no parent path, so there is no folder to
    // make.
    if (url.has_parent_path()) {
        Files::makePrivateFolders(url.parent_path());
        // Throws the platform's error where the folder could not be made.
        std::filesystem::create_directories(url.parent_path());
    }
    // O_EXCL makes this fail on a file that exists, which keeps its contents and mode. The failure
    // is ignored because opening the database afterwards reports a real problem. SQLite takes the
    // new empty file as an empty database.
    int fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// A connection that only reads, for a file this process may not change.
sqlite3* openReadOnly(const std::filesystem::path& url) {
    const std::string path = url.string();
    sqlite3* handle = nullptr;
    // Characters that end or escape a URI path are written as escapes.
    std::string uri = "file:";
    for (char c : path) {
        // For example '#' is 0x23 and becomes "%23"; left as it is, it would cut the path short
        // and SQLite would open another file.
        if (c == '%' || c == '?' || c == '#') {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    // A failed open usually still yields a handle that carries the error text, so it is kept for
    // message() and closed only before the next attempt. SQLITE_OPEN_URI is needed for the "mode"
    // and "immutable" parameters to count.
    auto open = [&](const std::string& name) {
        if (handle) sqlite3_close(handle);
        handle = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | connectionLock, nullptr);
        if (rc == SQLITE_OK) sqlite3_busy_timeout(handle, kBusyTimeoutMs);
        return rc;
    };
    // Opening does not yet read the file, so this query is also the test of whether the database
    // can be read. None means that it cannot, while a database that was never stamped gives 0.
    auto version = [&]() -> std::optional<double> {
        sqlite3_stmt* statement = nullptr;
        std::optional<double> found;
        if (sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            found = sqlite3_column_double(statement, 0);
        sqlite3_finalize(statement);
        return found;
    };
    std::optional<double> found;
    if (open(uri + "?mode=ro") == SQLITE_OK) found = version();
    // A WAL database cannot be read where its shared-memory file cannot be
    // made. Without its writer the file alone holds every committed change,
    // unless a log was left behind (a crashed writer, a copy without its
    // shared-memory file): read as immutable, its rows would silently vanish.
    if (!found && DatabaseFile::pendingLog(url)) {
        // No EngineDatabase owns the handle until this function returns, so each path that throws
        // closes it first.
        sqlite3_close(handle);
        throw Engine::Failure("Changes to the keyword database wait in its write-ahead log (" +
                              DatabaseFile::target(url).filename().string() +
                              "-wal), and its folder must be writable to read them.");
    }
    // With immutable=1 SQLite takes no locks and looks for no log or shared-memory file, which is
    // why the check for a pending log has to come before it.
    if (!found && open(uri + "?mode=ro&immutable=1") == SQLITE_OK) found = version();
    // A version of 0 or 1 would need migrate(), which writes, so it is refused here. Versions
    // above 2 are accepted. The text is taken before the handle closes, because it may come from
    // that handle.
    if (!found || *found < 2) {
        std::string text = found ? "the database is older than this version and cannot be upgraded read-only"
                                 : message(handle);
        sqlite3_close(handle);
        operational(text);
    }
    return handle;
}

}  // namespace

// Works on the message because a Failure is all that reaches the retrying callers. Both "database
// is locked" and "database table is locked" match; exceptions of other types give false.
bool Engine::locked(const std::exception& error) {
    auto* failure = dynamic_cast<const Engine::Failure*>(&error);
    return failure && failure->message().find("is locked") != std::string::npos;
}

std::filesystem::path EngineDatabase::defaultURL() { return Folders::database(); }

// The flag is added to each later sqlite3_open_v2 call. Without SQLite's own mutex, two threads
// inside one connection at the same time would corrupt its state.
void EngineDatabase::connectionsStayOnOneThread() { connectionLock = SQLITE_OPEN_NOMUTEX; }

void EngineDatabase::pageCacheGrowsOnDemand() {
    // No memory of its own and no line count: no first bulk of lines either.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

// Each statement has IF NOT EXISTS, so the text can run again over a database that holds some or
// all of the tables. It does not alter a table that exists, and migrate() skips it once the
// version is 2, so an edit here alone does not reach such databases.
const std::string& EngineDatabase::schema() {
    static const std::string text =
        "CREATE TABLE IF NOT EXISTS popularity (\n"
        "  month TEXT, cc TEXT, genre TEXT, term TEXT, pop100 INT, pop5 INT, pop_genre INT, rank_genre INT,\n"
        "  PRIMARY KEY (month, cc, genre, term));\n"
        "CREATE INDEX IF NOT EXISTS pop_term ON popularity (cc, term);\n"
        "CREATE TABLE IF NOT EXISTS tracked (app_id TEXT, cc TEXT, term TEXT, added TEXT, source TEXT,\n"
        "  PRIMARY KEY (app_id, cc, term));\n"
        "CREATE TABLE IF NOT EXISTS ranks (day TEXT, app_id TEXT, cc TEXT, term TEXT, rank INT, results INT,\n"
        "  PRIMARY KEY (day, app_id, cc, term));\n"
        "CREATE TABLE IF NOT EXISTS console_pop (day TEXT, cc TEXT, term TEXT, pop INT, source TEXT,\n"
        "  PRIMARY KEY (day, cc, term));\n"
        "CREATE INDEX IF NOT EXISTS cpop_term ON console_pop (cc, term, day);\n"
        "CREATE TABLE IF NOT EXISTS meta (app_id TEXT, cc TEXT, term TEXT, astro_difficulty INT, note TEXT,\n"
        "  PRIMARY KEY (app_id, cc, term));\n"
        "CREATE TABLE IF NOT EXISTS ads_terms (day TEXT, app_id TEXT, cc TEXT, term TEXT, impressions INT, taps INT, installs INT,\n"
        "  PRIMARY KEY (day, app_id, cc, term));\n"
        "CREATE TABLE IF NOT EXISTS serp (day TEXT, cc TEXT, term TEXT, top TEXT, difficulty REAL,\n"
        "  PRIMARY KEY (day, cc, term));\n"
        "CREATE TABLE IF NOT EXISTS tags (app_id TEXT, cc TEXT, term TEXT, tag TEXT, PRIMARY KEY (app_id, cc, term, tag));\n"
        "CREATE TABLE IF NOT EXISTS ratings (day TEXT, app_id TEXT, cc TEXT, avg REAL, count INT, PRIMARY KEY (day, app_id, cc));\n"
        "CREATE TABLE IF NOT EXISTS rating_apps (app_id TEXT PRIMARY KEY, name TEXT, added TEXT);\n"
        "CREATE TABLE IF NOT EXISTS rivals (app_id TEXT, rival_id TEXT, PRIMARY KEY (app_id, rival_id));\n"
        "CREATE TABLE IF NOT EXISTS added_apps (app_id TEXT PRIMARY KEY, name TEXT, icon TEXT, cc TEXT, added TEXT);\n"
        "\n"
        "CREATE INDEX IF NOT EXISTS ranks_term ON ranks (app_id, cc, term, day);\n"
        "CREATE INDEX IF NOT EXISTS serp_term ON serp (cc, term, day);";
    return text;
}

// The file check comes first so that nothing is created beside a device, and the question of write
// access is asked once the file has had its chance to be made. The destructor does not run when a
// constructor throws, so the failure paths below close the handle themselves.
EngineDatabase::EngineDatabase(const std::filesystem::path& url, bool inMemory) {
    std::string path = ":memory:";
    if (!inMemory) {
        requireRegularFile(url);
        makePrivately(url);
        path = url.string();
        // A copy on a read-only disk or another user's folder is still shown.
        if (auto cause = DatabaseFile::readOnly(url)) {
            readOnly_ = DatabaseFile::describe(*cause);
            handle_ = openReadOnly(url);
            return;
        }
    }
    if (int rc = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | connectionLock,
                                 nullptr);
        rc != SQLITE_OK) {
        std::string text = message(handle_);
        sqlite3_close(handle_);
        handle_ = nullptr;
        operational(text);
    }
    sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    auto closeAndFail = [this](const std::string& text) {
        sqlite3_close(handle_);
        handle_ = nullptr;
        operational(text);
    };
    if (!inMemory) {
        // WAL lets readers go on while one process writes. With synchronous=NORMAL a power cut may
        // lose the latest commits but does not damage the database. A database in memory has no
        // log file, so it skips both.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
            std::string text;
            if (exec(pragma, &text) != SQLITE_OK) closeAndFail(text);
        }
    }
    try {
        migrate();
    } catch (const Engine::Failure&) {
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw;
    }
}

// Starts from the private constructor, which opens nothing, so a throw from openReadOnly destroys
// an object with a null handle. readOnly_ is filled even when the file itself could be written, so
// that requireWritable() refuses on this connection too.
std::unique_ptr<EngineDatabase> EngineDatabase::reader(const std::filesystem::path& url) {
    std::unique_ptr<EngineDatabase> db(new EngineDatabase());
    requireRegularFile(url);
    db->handle_ = openReadOnly(url);
    auto cause = DatabaseFile::readOnly(url);
    db->readOnly_ = cause ? DatabaseFile::describe(*cause) : "the database was opened only to read it";
    return db;
}

EngineDatabase::~EngineDatabase() {
    // The v2 form accepts statements that are not finalised yet and frees the connection after the
    // last of them, so a Rows destroyed later can still finalise its own.
    if (handle_) sqlite3_close_v2(handle_);
}

// SQLite keeps a pointer to stop_, so the object must stay in place while the handler is set, and
// the database must outlive it. A connection has room for one progress handler, so a second
// DatabaseStop on it would replace the first. For a token that cannot stop, handle_ stays null and
// the destructor leaves the connection alone.
DatabaseStop::DatabaseStop(EngineDatabase& database, std::stop_token stop) : stop_(std::move(stop)) {
    if (!stop_.stop_possible()) return;
    handle_ = database.handle();
    // SQLite asks every thousand virtual machine steps; non-zero interrupts.
    sqlite3_progress_handler(
        handle_, 1000, [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested() ? 1 : 0; },
        &stop_);
}

DatabaseStop::~DatabaseStop() {
    if (handle_) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

// Tries the whole upgrade once without waiting, then accepts a busy database whose tables exist,
// and only then falls back to exec() with its waiting and retry. A version that cannot be read
// counts as not migrated.
void EngineDatabase::migrate() {
    Engine::Value version;
    try {
        version = scalar("PRAGMA user_version");
    } catch (const Engine::Failure&) {
    }
    if (version.is_number() && version.get<double>() >= 2) return;

    const std::string stamp = "PRAGMA user_version=2";
    // With no timeout, a write lock held by another process is reported at once, so opening an
    // existing database does not stall for five seconds.
    sqlite3_busy_timeout(handle_, 0);
    char* error = nullptr;
    // Schema and stamp share one transaction, so other connections see both or neither. IMMEDIATE
    // takes the write lock at the start rather than at the first change.
    int rc = sqlite3_exec(handle_, ("BEGIN IMMEDIATE; " + schema() + "\n" + stamp + "; COMMIT;").c_str(), nullptr,
                          nullptr, &error);
    sqlite3_free(error);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
        return;
    }
    // A failure after BEGIN can leave the transaction open, and autocommit is then off. If BEGIN
    // itself failed there is nothing to roll back, and ROLLBACK would be an error.
    if (!sqlite3_get_autocommit(handle_)) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
    // The table "tracked" stands for the whole schema here. When the busy case returns on it, the
    // version stays below 2 and the next writable open tries the upgrade again.
    Engine::Value tables;
    try {
        tables = scalar("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='tracked'");
    } catch (const Engine::Failure&) {
    }
    // Another process holds the write lock and the schema is already there.
    if (busyOrLocked(rc) && tables.is_number() && tables.get<double>() > 0) return;

    // Here the schema and the stamp commit separately, so the stamp goes last: a schema that
    // failed part way is not marked as version 2.
    std::string text;
    if (exec(schema(), &text) != SQLITE_OK) operational(text);
    if (exec(stamp, &text) != SQLITE_OK) operational(text);
}

void EngineDatabase::fail(const std::string& text) const {
    // SQLite's refusal does not say whether the file or its folder is at fault.
    if (readOnly_ && text.find("readonly database") != std::string::npos) operational(text + " (" + *readOnly_ + ")");
    operational(text);
}

void EngineDatabase::requireWritable() const {
    // Uses SQLite's own wording so that fail() recognises it and appends the reason in brackets,
    // as it does for a real refused write.
    if (readOnly_) fail("attempt to write a readonly database");
}

// A second attempt starts the script from its first statement, so a script of several statements
// must bear being repeated. The text is filled on success too, so callers have to judge by the
// returned code.
int EngineDatabase::exec(const std::string& sql, std::string* text) {
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* error = nullptr;
        rc = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error);
        if (text) *text = error ? error : sqlite3_errmsg(handle_);
        sqlite3_free(error);
        if (rc == SQLITE_OK || !busyOrLocked(rc)) break;
    }
    return rc;
}

void EngineDatabase::script(const std::string& sql) {
    std::string text;
    if (exec(sql, &text) != SQLITE_OK) fail(text);
}

EngineDatabase::Cells::Type EngineDatabase::Cells::type(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return Type::integer;
    case SQLITE_FLOAT: return Type::real;
    case SQLITE_TEXT: return Type::text;
    case SQLITE_BLOB: return Type::blob;
    default: return Type::null;
    }
}

int EngineDatabase::Cells::size() const { return sqlite3_column_count(statement_); }

// A NULL cell reads as 0, so a caller that must tell the two apart asks type() first. The type
// should be read before text(), which can convert the cell in place.
std::int64_t EngineDatabase::Cells::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double EngineDatabase::Cells::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string_view EngineDatabase::Cells::text(int column) const {
    // The text is fetched before its length because the fetch may convert the cell to UTF-8 and
    // change the byte count. Taking the length from SQLite keeps text with a zero byte inside it
    // whole.
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                 : std::string_view();
}

Engine::Value EngineDatabase::Cells::value(int column) const {
    switch (type(column)) {
    case Type::integer:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
    case Type::real:
        return sqlite3_column_double(statement_, column);
    case Type::text:
        return Text::validUtf8(text(column));
    case Type::blob:  // no reply can hold bytes: a BLOB reads as no value
    case Type::null:
        break;
    }
    return nullptr;
}

// Only the first statement in the text is compiled. The caller owns the result and must finalise
// it.
sqlite3_stmt* EngineDatabase::prepare(const std::string& sql, const Params& params) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::string text = message(handle_);
        sqlite3_finalize(statement);
        fail(text);
    }
    struct Finalizer {
        sqlite3_stmt* statement;
        ~Finalizer() { sqlite3_finalize(statement); }
    } finalizer{statement};
    // bind() can throw, and the local finalizer then frees the statement. Clearing its pointer
    // afterwards hands ownership to the caller, since finalising null does nothing.
    bind(statement, params);
    finalizer.statement = nullptr;
    return statement;
}

void EngineDatabase::bind(sqlite3_stmt* statement, const Params& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Engine::Value& value = params[i];
        // SQLite counts parameters from 1, so params[0] fills the first placeholder.
        int position = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        switch (value.type()) {
        case Engine::Value::value_t::null:
            rc = sqlite3_bind_null(statement, position);
            break;
        case Engine::Value::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            // SQLITE_TRANSIENT makes SQLite copy the text. Rows keeps the statement but not the
            // parameters, which may be gone before the first step.
            rc = sqlite3_bind_text64(statement, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case Engine::Value::value_t::number_float:
            rc = sqlite3_bind_double(statement, position, value.get<double>());
            break;
        case Engine::Value::value_t::number_integer:
            rc = sqlite3_bind_int64(statement, position, value.get<std::int64_t>());
            break;
        case Engine::Value::value_t::number_unsigned:
            rc = sqlite3_bind_int64(statement, position, static_cast<sqlite3_int64>(value.get<std::uint64_t>()));
            break;
        case Engine::Value::value_t::boolean:
            rc = sqlite3_bind_int64(statement, position, value.get<bool>() ? 1 : 0);
            break;
        // Arrays, objects and other kinds have no SQLite form. The message does not mention a
        // lock, so query() and each() pass it on without a retry.
        default:
            throw Engine::Failure("TypeError: unsupported SQLite parameter");
        }
        if (rc != SQLITE_OK) fail(message(handle_));
    }
}

// One pass without a retry. Rows finalises the statement even when the reader throws.
void EngineDatabase::step(const std::string& sql, const Params& params, const RowReader& reader) {
    Rows rows(*this, sql, params);
    while (rows.next()) reader(rows.cells());
}

EngineDatabase::Rows::Rows(EngineDatabase& database, const std::string& sql, const Params& params)
    : database_(database), statement_(database.prepare(sql, params)), cells_(statement_) {}

EngineDatabase::Rows::~Rows() { sqlite3_finalize(statement_); }

// The reset must come first, because SQLite refuses to bind on a statement that is still being
// stepped. Clearing the bindings leaves parameters beyond a shorter `params` as NULL instead of
// keeping their earlier values.
void EngineDatabase::Rows::again(const Params& params) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    database_.bind(statement_, params);
    done_ = false;
}

bool EngineDatabase::Rows::next() {
    if (done_) return false;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    // Set before the failure is thrown, so a later call returns false. Stepping a finished
    // statement again would make SQLite restart it from the first row.
    done_ = true;
    if (rc != SQLITE_DONE) database_.fail(message(database_.handle_));
    return false;
}

// Copies each cell into a Value, so the rows stay usable after the statement is finalised.
std::vector<EngineDatabase::Row> EngineDatabase::run(const std::string& sql, const Params& params) {
    std::vector<Row> rows;
    step(sql, params, [&rows](const Cells& cells) {
        const int columns = cells.size();
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) row.push_back(cells.value(c));
        rows.push_back(std::move(row));
    });
    return rows;
}

bool EngineDatabase::mayRetryInside() const {
    // SQLite may have rolled the transaction back on its own; then a retry
    // would run the statement outside it.
    return !inTransaction_ || sqlite3_get_autocommit(handle_) == 0;
}

// Rows read before a lock failure are discarded with the first run's vector, so the second run
// cannot give duplicates. A failure of the second run goes to the caller.
std::vector<EngineDatabase::Row> EngineDatabase::query(const std::string& sql, const Params& params) {
    try {
        return run(sql, params);
    } catch (const Engine::Failure& error) {
        if (!Engine::locked(error) || !mayRetryInside()) throw;
    }
    return run(sql, params);
}

void EngineDatabase::each(const std::string& sql, const Params& params, const RowReader& reader) {
    bool handed = false;
    auto counting = [&](const Cells& cells) {
        // Set before the reader runs, so a locked failure thrown by the reader itself does not
        // start the read again either.
        handed = true;
        reader(cells);
    };
    try {
        step(sql, params, counting);
        return;
    } catch (const Engine::Failure& error) {
        // Rows already handed over cannot be taken back.
        if (handed || !Engine::locked(error) || !mayRetryInside()) throw;
    }
    step(sql, params, counting);
}

// No row and a NULL cell both come back as null. The query is read to its end although only its
// first cell is used.
Engine::Value EngineDatabase::scalar(const std::string& sql, const Params& params) {
    auto rows = query(sql, params);
    if (rows.empty() || rows.front().empty()) return nullptr;
    return rows.front().front();
}

// Transactions do not nest: SQLite refuses a BEGIN inside one, and that failure is thrown before
// inTransaction_ is touched, so the outer call keeps its state.
void EngineDatabase::runTransaction(bool immediate, const std::function<void()>& body) {
    std::string text;
    if (exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN", &text) != SQLITE_OK) fail(text);
    inTransaction_ = true;
    auto rollback = [this] {
        // After some errors SQLite has already rolled back by itself, and a second ROLLBACK would
        // fail. The flag is cleared in both cases.
        if (!sqlite3_get_autocommit(handle_)) exec("ROLLBACK");
        inTransaction_ = false;
    };
    try {
        body();
    } catch (...) {
        rollback();
        throw;
    }
    // A COMMIT that stays busy leaves the transaction open, so it is rolled back before the
    // failure is thrown. The rollback does not write to `text`, which still holds the reason the
    // COMMIT failed.
    if (exec("COMMIT", &text) != SQLITE_OK) {
        rollback();
        fail(text);
    }
    inTransaction_ = false;
}
