// The command dispatcher: routes a command list to the operation that
// answers it, with the argument readers and the inline bookkeeping commands.

#include <algorithm>
#include <charconv>
#include <map>

#include "base/JsonReader.h"
#include "base/Text.h"
#include "engine/EngineAlerts.h"
#include "engine/EngineBoard.h"
#include "engine/EngineCountries.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineHints.h"
#include "engine/EngineHistory.h"
#include "engine/EngineLookup.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineProgress.h"
#include "engine/EngineRanks.h"
#include "engine/EngineResearch.h"
#include "engine/EngineRatings.h"
#include "engine/EngineTracking.h"
#include "engine/EngineValues.h"
#include "engine/InputFile.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// The one message for every missing item, whether it is a positional argument or the value after
// an option.
const std::string kIndexError = "IndexError: list index out of range";

// Reads arguments by position or by option name from a command list whose item 0 is the command
// word. It keeps a reference to the list, so the list must outlive it. Readers that need an item
// throw Failure when it is missing, and the handlers let that pass to the caller.
class Args {
public:
    explicit Args(const Command& list, std::stop_token stop = {}) : list_(list), stop_(std::move(stop)) {}

    // The caller's stop request, for the operations that honour one.
    std::stop_token stop() const { return stop_; }
    // The runner's progress report, for the long commands.
    const LabelledProgress& progress() const { return ProgressReport::current(); }
    // The report of one app and country's rank work, labelled "APP CC".
    Progress progressOf(const std::string& app, const std::string& cc) const {
        return pairProgress(progress(), app, cc);
    }

    std::size_t size() const { return list_.size(); }
    bool has(std::size_t n) const { return n < list_.size(); }
    const std::string& item(std::size_t n) const {
        if (!has(n)) throw Failure(kIndexError);
        return list_[n];
    }
    std::string lc(std::size_t n) const { return Text::lower(item(n)); }
    // A start past the end gives an empty list and no failure, so commands that take a variable
    // number of terms also accept none.
    std::vector<std::string> from(std::size_t n) const {
        return n < list_.size() ? std::vector<std::string>(list_.begin() + n, list_.end()) : std::vector<std::string>{};
    }

    // The item after the first occurrence of `name`.
    std::optional<std::string> flag(const std::string& name) const {
        // The value is returned as it stands, even if it looks like an option: "--seed --score 5"
        // gives "--score" as the seed. An absent option gives nullopt, while an option at the very
        // end of the list throws.
        auto it = std::find(list_.begin(), list_.end(), name);
        if (it == list_.end()) return std::nullopt;
        if (it + 1 == list_.end()) throw Failure(kIndexError);
        return *(it + 1);
    }

    // The fallback applies only when the option is absent. An option that is present with a bad
    // value throws, so a typing error is never replaced by the default.
    std::int64_t integer(const std::string& name, std::int64_t fallback) const {
        auto value = flag(name);
        if (!value) return fallback;
        const std::string& text = *value;
        std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
        // At least one digit must follow the optional sign, so "", "-" and "+" are refused, as are
        // "1.5" and " 7".
        bool digits = text.size() > start &&
                      std::all_of(text.begin() + start, text.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::int64_t result = 0;
        if (digits) {
            // from_chars takes "-" but not "+".
            const char* first = text.data() + (text[0] == '+' ? 1 : 0);
            auto [end, ec] = std::from_chars(first, text.data() + text.size(), result);
            // A number too large for 64 bits sets ec and falls through to the same failure as text
            // that isn't a number.
            if (ec == std::errc() && end == text.data() + text.size()) return result;
        }
        throw Failure("ValueError: invalid literal for int() with base 10: '" + text + "'");
    }

    // Items from `start` on that are neither option words nor their values.
    std::vector<std::string> positional(std::size_t start, const std::vector<std::string>& options) const {
        std::vector<std::string> out;
        for (std::size_t i = start; i < list_.size(); ++i) {
            // For {"serp-fill", "1", "us", "photo", "--max", "5", "edit"} with start 3 and option
            // "--max", this keeps "photo" and "edit". An item is a value only because of the word
            // just before it, so each option passed in must be one that takes a value.
            bool isOption = std::find(options.begin(), options.end(), list_[i]) != options.end();
            // The check on i prevents reading before the list when start is 0. The item before
            // `start` is looked at too, so an option's value is recognized even where the scan
            // begins on it.
            bool isValue = i > 0 && std::find(options.begin(), options.end(), list_[i - 1]) != options.end();
            if (!isOption && !isValue) out.push_back(list_[i]);
        }
        return out;
    }

    // Items from `start` on that do not begin with "--"; option values are kept.
    std::vector<std::string> undashed(std::size_t start) const {
        std::vector<std::string> out;
        for (std::size_t i = start; i < list_.size(); ++i)
            if (list_[i].rfind("--", 0) != 0) out.push_back(list_[i]);
        return out;
    }

private:
    // Held by reference, without a copy: an Args must not be kept beyond the command it reads.
    const Command& list_;
    std::stop_token stop_;
};

Reply addedApps(EngineDatabase& db) {
    Value apps = Value::array();
    for (auto& row : db.query("SELECT app_id, name, icon, cc FROM added_apps ORDER BY added"))
        apps.push_back({{"id", row[0]}, {"name", row[1]}, {"icon", row[2]}, {"cc", row[3]}});
    return {{"apps", apps}, {"ok", true}};
}

Reply untrack(EngineDatabase& db, const Args& args) {
    const std::string& app = args.item(1);
    std::string cc = args.lc(2);
    // The deletions share one transaction. Each item is normalized first, so "Photo  Editor"
    // removes the row stored as "photo editor", and an item that matches nothing has no effect.
    db.transaction(true, [&] {
        for (const auto& item : args.from(3))
            db.query("DELETE FROM tracked WHERE app_id=? AND cc=? AND term=?", {app, cc, norm(item)});
    });
    return {{"ok", true}};
}

Reply note(EngineDatabase& db, const Args& args) {
    const std::string& app = args.item(1);
    std::string cc = args.lc(2);
    std::string term = norm(args.item(3));
    std::string text = Text::trim(Text::join(args.from(4), " "));
    // A blank note is stored as null, so sending the command without text clears an earlier note.
    Value stored = text.empty() ? Value(nullptr) : Value(text);
    db.transaction(true, [&] {
        // The update below changes nothing if the row doesn't exist, so it is created first.
        // IGNORE leaves an existing row and its other columns alone.
        db.query("INSERT OR IGNORE INTO meta VALUES (?,?,?,NULL,NULL)", {app, cc, term});
        db.query("UPDATE meta SET note=? WHERE app_id=? AND cc=? AND term=?", {stored, app, cc, term});
    });
    return {{"note", stored}, {"ok", true}, {"term", term}};
}

Reply tag(EngineDatabase& db, const Args& args) {
    const std::string& app = args.item(1);
    std::string cc = args.lc(2);
    std::string tag = Text::trim(args.item(3));
    // A blank tag is answered with an error reply and does not throw. This happens before the
    // transaction, so nothing is written.
    if (tag.empty()) return {{"error", "empty tag"}, {"ok", false}};
    // "tag" and "untag" share this handler. The command word alone decides between inserting and
    // deleting, and both statements take the same four parameters in the same order.
    bool removed = args.item(0) == "untag";
    auto terms = args.from(4);
    db.transaction(true, [&] {
        for (const auto& item : terms) {
            std::string term = norm(item);
            if (term.empty()) continue;
            db.query(removed ? "DELETE FROM tags WHERE app_id=? AND cc=? AND term=? AND tag=?"
                             : "INSERT OR IGNORE INTO tags VALUES (?,?,?,?)",
                     {app, cc, term, tag});
        }
    });
    // "terms" counts the items given, including blank ones that the loop skipped and tags that
    // already existed. It is not the number of rows changed.
    return {{"ok", true}, {"removed", removed}, {"tag", tag}, {"terms", static_cast<std::int64_t>(terms.size())}};
}

Reply needPop(EngineDatabase& db, const Args& args) {
    const std::string& app = args.item(1);
    std::string cc = args.lc(2);
    std::string since = windowStart(args.integer("--days", 7));
    Value terms = Value::array();
    // Selects tracked terms with no "console" or "suggest" popularity row on or after the start of
    // the window. A row from another source doesn't count, so such a term is still listed.
    for (auto& row : db.query("SELECT term FROM tracked t WHERE app_id=? AND cc=? AND NOT EXISTS\n"
                              "(SELECT 1 FROM console_pop c WHERE c.cc=t.cc AND c.term=t.term AND c.day>=? AND "
                              "c.source IN ('console','suggest'))\nORDER BY term",
                              {app, cc, since}))
        terms.push_back(row[0]);
    return {{"app_id", app}, {"cc", cc}, {"ok", true}, {"terms", terms}};
}

Reply pairs(EngineDatabase& db) {
    Value list = Value::array();
    // The numbers refer to the selected columns: group by app and country, then put the pair with
    // the most terms first.
    for (auto& row : db.query("SELECT app_id, cc, COUNT(*) FROM tracked GROUP BY 1, 2 ORDER BY 3 DESC"))
        list.push_back({{"app_id", row[0]}, {"cc", row[1]}, {"terms", row[2]}});
    return {{"ok", true}, {"pairs", list}};
}

Value readJsonFile(const std::string& path) {
    // A rows file of a whole storefront's keywords stays far below this.
    JsonReader::Reading reading = JsonReader::read(Text::validUtf8(readInputFile(path, 64)));
    // Nesting that is too deep gets its own message, because calling such data invalid JSON would
    // send the user looking for the wrong problem.
    if (reading.problem == JsonReader::Reading::Problem::tooDeep)
        throw Failure("The data in “" + path + "” is " + reading.message + ".");
    // A bare value such as 42 is valid JSON but is refused here as well. Callers receive an array
    // or an object and still have to check which.
    if (!reading.ok() || !(reading.value.is_array() || reading.value.is_object()))
        throw Failure("The data in “" + path + "” isn’t valid JSON.");
    // The explicit move is needed because a member of a local variable is not moved on return by
    // itself; without it the whole parsed document would be copied.
    return std::move(reading.value);
}

Reply putPopCommand(EngineDatabase& db, const Args& args) {
    std::string cc = args.lc(1);
    const std::string& path = args.item(2);
    Value parsed = readJsonFile(path);
    const char* shape = "TypeError: popularity rows must be an array of objects";
    if (!parsed.is_array()) throw Failure(shape);
    std::vector<Value> rows;
    rows.reserve(parsed.size());
    // The whole array is checked before putPop is called, so one bad row means that no row is
    // stored. The rows are moved out, which leaves `parsed` unusable afterwards.
    for (auto& row : parsed) {
        if (!row.is_object()) throw Failure(shape);
        rows.push_back(std::move(row));
    }
    return putPop(cc, rows, &db, "console");
}

using Handler = std::function<Reply(EngineDatabase&, const Args&)>;

// The table is built once, on the first call, and is constant from then on. Handlers take the open
// database and the argument reader and return the reply; a new command needs one entry here.
const std::map<std::string, Handler>& handlers() {
    static const std::map<std::string, Handler> table = {
        {"added-apps", [](EngineDatabase& db, const Args&) { return addedApps(db); }},
        {"remove-app", [](EngineDatabase& db, const Args& a) { return removeApp(db, a.item(1)); }},
        {"track",
         [](EngineDatabase& db, const Args& a) { return track(db, a.item(1), a.lc(2), a.from(3), "manual"); }},
        {"untrack", untrack},
        {"note", note},
        {"tag", tag},
        {"untag", tag},
        {"need-pop", needPop},
        {"put-pop", putPopCommand},
        {"pairs", [](EngineDatabase& db, const Args&) { return pairs(db); }},
        {"list", [](EngineDatabase& db, const Args& a) { return list(db, a.item(1), a.lc(2)); }},
        {"ranks",
         [](EngineDatabase& db, const Args& a) {
             // Positional arguments are read into locals before the options. C++ doesn't fix the
             // order in which call arguments are evaluated, so reading them inside the call could
             // report a bad "--max" when the country is what is missing.
             const std::string& app = a.item(1);
             std::string cc = a.lc(2);
             return ranks(db, app, cc, a.integer("--max", 100000), a.progressOf(app, cc));
         }},
        {"catchup",
         [](EngineDatabase& db, const Args& a) { return catchup(&db, a.integer("--min-age", 1), a.progress()); }},
        {"serp-fill",
         [](EngineDatabase& db, const Args& a) {
             // Terms are what remains after the app, the country and "--max" with its value. An
             // empty list is passed on as it is.
             auto terms = a.positional(3, {"--max"});
             const std::string& app = a.item(1);
             std::string cc = a.lc(2);
             return serpFill(db, app, cc, terms, a.integer("--max", 500), a.progressOf(app, cc));
         }},
        {"export",
         [](EngineDatabase& db, const Args& a) {
             auto countries = a.positional(2, {"--out"});
             const std::string& app = a.item(1);
             return exportCsv(db, app, countries, a.flag("--out"));
         }},
        {"ratings",
         [](EngineDatabase& db, const Args& a) {
             auto items = a.from(0);
             // Live is the default and "--stored" turns it off. The word begins with "--", so
             // undashed keeps it out of the list passed below.
             bool live = std::find(items.begin(), items.end(), "--stored") == items.end();
             return ratings(db, a.item(1), a.undashed(2), live);
         }},
        {"rivals",
         [](EngineDatabase& db, const Args& a) { return rivals(db, a.item(1), a.size() > 2 ? a.lc(2) : "us"); }},
        {"watch",
         [](EngineDatabase& db, const Args& a) {
             const std::string& app = a.item(1);
             auto days = a.integer("--days", 30);
             std::string cc = Text::lower(a.flag("--cc").value_or("us"));
             return watch(db, app, days, cc, 10);
         }},
        {"hints", [](EngineDatabase& db, const Args& a) { return hints(db, a.lc(1), Text::join(a.from(2), " ")); }},
        {"pop",
         [](EngineDatabase& db, const Args& a) {
             // Read only for its check: the app takes position 1 in the command but pop isn't
             // given it. The country and the terms follow from position 2.
             a.item(1);
             return pop(db, a.lc(2), a.from(3));
         }},
        {"top",
         [](EngineDatabase& db, const Args& a) {
             std::string cc = a.lc(1);
             auto genre = a.flag("--genre");
             auto limit = a.integer("--limit", 200);
             auto offset = a.integer("--offset", 0);
             return top(db, cc, genre, limit, offset);
         }},
        {"history-snap",
         [](EngineDatabase& db, const Args& a) {
             const std::string& app = a.item(1);
             return historySnap(db, app, Text::lower(a.flag("--cc").value_or("us")));
         }},
        {"history",
         [](EngineDatabase& db, const Args& a) {
             const std::string& app = a.item(1);
             std::string cc = Text::lower(a.flag("--cc").value_or("us"));
             return history(db, app, cc, a.integer("--days", 90));
         }},
        {"alerts",
         [](EngineDatabase& db, const Args& a) {
             const std::string& app = a.item(1);
             std::string cc = Text::lower(a.flag("--cc").value_or("us"));
             return alerts(db, app, cc, a.integer("--days", 1));
         }},
        {"lookup",
         [](EngineDatabase& db, const Args& a) {
             // "lookup us photo editor --app 5" gives the keyword "photo editor". It is read
             // before the country, so a bare "lookup" gets the usage message and not the index
             // failure.
             std::string keyword = Text::join(a.positional(2, {"--app"}), " ");
             if (keyword.empty()) throw Failure("lookup needs a keyword: lookup <cc> <keyword> [--app <id>]");
             std::string cc = a.lc(1);
             return lookup(db, cc, keyword, a.flag("--app"));
         }},
        {"suggest",
         [](EngineDatabase& db, const Args& a) {
             const std::string& app = a.item(1);
             std::string cc = a.lc(2);
             auto seed = a.flag("--seed");
             return suggest(db, app, cc, seed, a.integer("--score", 0));
         }},
        {"discover",
         [](EngineDatabase& db, const Args& a) {
             const std::string& app = a.item(1);
             std::string cc = a.lc(2);
             // This handler passes the stop token on, as discover also waits and fetches between
             // its statements, where interrupting the database would not reach.
             return discover(db, app, cc, Text::join(a.undashed(3), " "), a.stop());
         }},
        {"add-app",
         [](EngineDatabase& db, const Args& a) {
             const std::string& step = a.item(1);
             const std::string& app = a.item(2);
             return addApp(db, step, app, Text::lower(a.flag("--cc").value_or("us")));
         }},
        {"competitors",
         [](EngineDatabase& db, const Args& a) {
             // Both options must be named here, or their words and values would become part of the
             // keyword.
             std::string keyword = Text::join(a.positional(2, {"--app", "--score"}), " ");
             std::string cc = a.lc(1);
             auto app = a.flag("--app");
             return competitors(db, cc, keyword, app, a.integer("--score", 0));
         }},
    };
    return table;
}

// The caller's database, or the default one opened for this command. It
// opens before any argument is read, so a command with missing arguments
// still creates and migrates it; a stop request interrupts its statements.
template <class Body>
auto onDatabase(EngineDatabase* database, std::stop_token stop, Body&& body) {
    // Declared before the interrupt so that it is destroyed after it: the database has to exist
    // for as long as a stop can still act on it. It closes when the body returns or throws.
    std::unique_ptr<EngineDatabase> own;
    if (!database) {
        own = std::make_unique<EngineDatabase>(EngineDatabase::defaultURL());
        database = own.get();
    }
    DatabaseStop interrupt(*database, stop);
    return body(*database);
}

}  // namespace

// One shared instance, returned by reference, so a hook set through this call is seen by later
// dispatches. A hook that was never set tests false and is skipped.
Services& services() {
    static Services installed;
    return installed;
}

// The form in which terms are compared and stored: "  Photo   EDITOR " becomes "photo editor", and
// blank text becomes "". Callers that change it would stop finding rows stored under the old form.
std::string norm(const std::string& text) { return Text::join(Text::splitWhitespace(Text::lower(text)), " "); }

// True only for a "list" that this engine answers itself. The hook test mirrors the first test in
// dispatch, so the board functions below decline whatever dispatch would hand to that hook.
bool boardCommand(const Command& command) {
    if (command.empty() || command.front() != "list") return false;
    const Services& hooks = services();
    return !(hooks.ascCommands.count(command.front()) && hooks.asc);
}

// Gives the reply of "list" as text. No value means that the command isn't a board command, and it
// is returned before any database is opened; a missing argument still throws.
std::optional<std::string> dispatchText(const Command& command, EngineDatabase* database, std::stop_token stop) {
    if (!boardCommand(command)) return std::nullopt;
    return onDatabase(database, stop, [&](EngineDatabase& db) {
        Args args(command);
        return std::optional<std::string>(listText(db, args.item(1), args.lc(2)));
    });
}

// Feeds the board to the sink in place of returning it. False means that the sink was not touched;
// if reading throws, the sink may already have received some of the board.
bool dispatchBoard(const Command& command, BoardSink& sink, EngineDatabase* database, std::stop_token stop) {
    if (!boardCommand(command)) return false;
    onDatabase(database, stop, [&](EngineDatabase& db) {
        Args args(command);
        readBoard(db, args.item(1), args.lc(2), sink);
    });
    return true;
}

// Splits the board into parts that dispatchBoardPart can then read one at a time. The same command
// has to go with both calls, since the app and country are read from it again.
std::optional<std::vector<BoardPart>> dispatchBoardParts(const Command& command, std::size_t parts,
                                                         std::size_t minimum, EngineDatabase* database,
                                                         std::stop_token stop) {
    if (!boardCommand(command)) return std::nullopt;
    return onDatabase(database, stop, [&](EngineDatabase& db) {
        Args args(command);
        return std::optional(boardParts(db, args.item(1), args.lc(2), parts, minimum));
    });
}

bool dispatchBoardPart(const Command& command, const BoardPart& part, BoardSink& sink, EngineDatabase* database,
                       std::stop_token stop) {
    if (!boardCommand(command)) return false;
    onDatabase(database, stop, [&](EngineDatabase& db) {
        Args args(command);
        readBoardPart(db, args.item(1), args.lc(2), part, sink);
    });
    return true;
}

// The order decides who answers a word: the hooks and the country commands come before the table,
// so a hook can take over a word that the table also has. A hook that isn't installed lets its
// word fall through to the table, which throws if it has no entry.
Reply dispatch(const Command& command, EngineDatabase* database, std::stop_token stop) {
    if (command.empty()) throw Failure(kIndexError);
    const std::string& word = command.front();
    Services& hooks = services();
    if (hooks.ascCommands.count(word) && hooks.asc) return hooks.asc(command);
    if (word == kAIDraftCommand && hooks.aiDraft) return hooks.aiDraft(command);
    // This call gets the database pointer as the caller gave it, possibly null, because onDatabase
    // is not involved on this path.
    if (countryCommands().count(word)) return countries(command, database);
    if (word == "import-astro" && hooks.importAstro) return hooks.importAstro(command, database);

    // The word is looked up before onDatabase, so an unknown command fails without opening or
    // creating a database.
    auto handler = handlers().find(word);
    if (handler == handlers().end()) throw Failure("ValueError: unknown command " + word);

    return onDatabase(database, stop, [&](EngineDatabase& db) { return handler->second(db, Args(command, stop)); });
}

}  // namespace Engine
