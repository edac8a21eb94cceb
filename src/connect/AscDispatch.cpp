// The App Store Connect engine commands: the key ("asc-status",
// "asc-connect", "asc-disconnect"), the app list, and the routing of the
// listing and review commands.

#include <algorithm>
#include <functional>
#include <map>

#include "base/Keys.h"
#include "base/Text.h"
#include "connect/ASC.h"
#include "engine/InputFile.h"

namespace ASC {
namespace {

// Index 0 is the command word, so arguments start at 1. The result refers into the command and
// must not outlive it.
const std::string& arg(const Engine::Command& command, std::size_t index) {
    if (index >= command.size()) throw Engine::Failure("missing argument " + std::to_string(index));
    return command[index];
}

// Removes spaces and tabs only; a line break at either end stays.
std::string trimBlanks(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A .p8 key is a few hundred bytes; a FIFO or a device is refused, not waited on.
std::string readKeySource(const std::string& source) {
    constexpr std::size_t kCapMiB = 1;
    // A source of "-" means standard input. Both ways of reading have the same cap.
    return Text::validUtf8(source == "-" ? Engine::readStandardInput(kCapMiB) : Engine::readInputFile(source, kCapMiB));
}

}  // namespace

std::optional<std::int64_t> decimal(const std::string& text) {
    std::size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // Catches empty text (0 == 0) and a lone sign (1 == 1).
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    try {
        // The digit check above matters because stoll by itself accepts leading blanks and stops
        // quietly at trailing text, as in "12abc". What is left to throw is a value beyond 64
        // bits, such as 9223372036854775808.
        return std::stoll(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

Engine::Reply connect(const Engine::Command& command) {
    const std::string& source = arg(command, 3);
    std::string issuer = trimBlanks(arg(command, 1)), keyId = Text::upper(trimBlanks(arg(command, 2)));
    // A mistyped id fails before anything is read from the key source.
    checkIds(issuer, keyId);
    std::string p8 = readKeySource(source);
    // Read before save() overwrites the entry, as it is the only copy to go back to if the trial
    // request fails.
    auto previous = storedKey();
    Key key{issuer, keyId, Text::trim(p8)};
    // The trial request takes its key from the store through token(), so the new key has to be
    // saved first. save() throws on an unusable key before writing, which leaves the earlier entry
    // in place.
    save(key);
    Value answer;
    try {
        answer = call("GET", "/v1/apps", {{"limit", "200"}, {"fields[apps]", "name"}});
    } catch (...) {
        // Put the previous state back; if that fails, its failure is the one to report.
        if (previous) save(*previous);
        else remove();
        // The caller sees why the trial request failed, not that the old state was put back.
        throw;
    }
    // The number counts the apps in this one answer, which was asked for with a limit of 200.
    return {{"ok", true}, {"connected", true}, {"apps", static_cast<std::int64_t>(data(answer).size())}};
}

}  // namespace

std::vector<Value> apps() {
    Value answer = call("GET", "/v1/apps", {{"limit", "200"}, {"fields[apps]", "name,bundleId,sku"}});
    std::vector<Value> list;
    for (const auto& resource : data(answer)) {
        Value attributes = attrs(resource);
        // A missing or non-string attribute becomes an empty string, so each row has a text "name"
        // for the sort below to read.
        auto text = [&](const char* name) {
            auto it = attributes.find(name);
            return it != attributes.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        list.push_back({{"id", id(resource)}, {"name", text("name")}, {"bundle_id", text("bundleId")}});
    }
    // Compares without regard to case; names that differ only in case keep the order of the
    // answer.
    std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) {
        return Text::lower(a["name"].get<std::string>()) < Text::lower(b["name"].get<std::string>());
    });
    return list;
}

namespace {

using Handler = std::function<Engine::Reply(const Engine::Command&)>;

// Every App Store Connect command word with its handler; the word list others see comes from here.
const std::map<std::string, Handler>& handlers() {
    static const std::map<std::string, Handler> table = {
        {"asc-status",
         [](const Engine::Command&) -> Engine::Reply {
             // Looks only at the store and sends no request, so "connected" means that a readable
             // key is stored, not that the service accepts it.
             auto key = storedKey();
             if (!key) return {{"ok", true}, {"connected", false}};
             // The reply shows the key id and the first eight characters of the issuer; the
             // private key is left out.
             return {{"ok", true},
                     {"connected", true},
                     {"key_id", key->key_id},
                     {"issuer", Text::prefixGraphemes(key->issuer, 8) + "…"}};
         }},
        {"asc-connect", [](const Engine::Command& command) { return connect(command); }},
        {"asc-disconnect",
         [](const Engine::Command&) -> Engine::Reply {
             remove();
             return {{"ok", true}, {"connected", false}};
         }},
        {"asc-apps", [](const Engine::Command&) -> Engine::Reply { return {{"ok", true}, {"apps", apps()}}; }},
        {"aso", [](const Engine::Command& command) { return listing(digits(arg(command, 1))); }},
        {"aso-set",
         [](const Engine::Command& command) {
             std::string app = digits(arg(command, 1));
             const std::string& locale = arg(command, 2);
             const std::string& field = arg(command, 3);
             // The arg() calls above have proved that at least four elements exist, so begin() + 4
             // cannot pass the end. The rest is joined with spaces: "My" and "App" become "My
             // App", and no words give an empty value.
             std::vector<std::string> words(command.begin() + 4, command.end());
             return setField(app, locale, field, Text::join(words, " "));
         }},
        {"reviews",
         [](const Engine::Command& command) {
             // Used when the argument is absent or not a whole number. A number that parses is
             // passed on as it is, with no range check here.
             std::int64_t count = 50;
             if (command.size() >= 2)
                 if (auto n = decimal(command[1])) count = *n;
             return reviews(count);
         }},
        {"reply", [](const Engine::Command& command) { return reply(command); }},
    };
    return table;
}

}  // namespace

const std::set<std::string>& commands() {
    // Derived from the handler table, so a command added there is listed without a second edit.
    static const std::set<std::string> words = Engine::keysOf(handlers());
    return words;
}

Engine::Reply dispatch(const Engine::Command& command) {
    // An empty command fails inside arg() with "missing argument 0", before the lookup.
    auto handler = handlers().find(arg(command, 0));
    if (handler == handlers().end()) throw Engine::Failure("unknown command");
    return handler->second(command);
}

}  // namespace ASC
