/*
 * Takes a review from command flags, posts it as JSON to the configured draft service and returns
 * the draft, or throws a failure with a sentence for the user. The work runs through dispatch: it
 * checks the fields, resolves the address with endpoint(), sends the request with the stored
 * credential and then judges the answer. Field checks and the address lookup come before the
 * request, so bad input or a missing service costs no network call. An answer that does not
 * qualify as a draft goes through message(), which prefers the service's error code to the HTTP
 * status.
 */
#include "connect/AIDraft.h"


#include "base/JsonReader.h"
#include "base/Preferences.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "connect/ASC.h"
#include "connect/SecretStore.h"
#include "engine/Engine.h"
#include "http/HttpRequest.h"

namespace AIDraft {
namespace {

// The value after the first element equal to the flag, anywhere in the list.
std::optional<std::string> flag(const Engine::Command& command, const std::string& name) {
    // The first match decides: a flag that is the last element has no value and reads as absent,
    // and a later repeat is not looked at.
    for (std::size_t i = 0; i < command.size(); ++i)
        if (command[i] == name) return i + 1 < command.size() ? std::optional(command[i + 1]) : std::nullopt;
    return std::nullopt;
}

// The service's bearer credential lives in the secret store; none reads as empty.
std::string credential() {
    try {
        return ASC::secretStore().read("com.quenfold.ostralyn.ai-draft", "default").value_or("");
    } catch (const SecretStoreError&) {
        // A store failure reads like a missing credential: the request still goes out, with
        // nothing after "Bearer ", and the service's answer decides.
        return "";
    }
}

}  // namespace

const std::set<std::string>& commands() {
    static const std::set<std::string> words = {Engine::kAIDraftCommand};
    return words;
}

std::optional<std::string> endpoint() {
    // The variable is read once, at the first call, so changing it later in the process has no
    // effect; the preference below is read again on each call.
    static const std::optional<std::string> override = []() -> std::optional<std::string> {
        const char* value = std::getenv("VT_AI_ENDPOINT");
        if (!value || !Engine::isLoopbackUrl(value)) return std::nullopt;
        return std::string(value);
    }();
    if (override) return override;
    std::string host = Text::trim(Preferences::text("services/replyDraft").value_or(""));
    if (host.empty()) return std::nullopt;
    return Engine::serviceBase("services/replyDraft", host) + "/v1/draft";
}

std::string message(long status, const std::optional<std::string>& code) {
    if (code) {
        if (*code == "limit_minute") return "Too many drafts in a minute. Try again shortly.";
        if (*code == "limit_day") return "Today's AI drafts are used up. They come back tomorrow.";
        if (*code == "limit_month") return "This month's AI drafts are used up.";
        if (*code == "ai_paused" || *code == "ai_busy")
            return "AI drafts are paused for a while. Write the reply yourself or try later.";
        if (*code == "too_many_requests") return "Too many requests from this network. Try again in a minute.";
    }
    // Reached without a code or with one not listed above, so status 500 alone gives "The AI draft
    // failed (500)."
    return "The AI draft failed (" + std::to_string(status) + "). Try again or write the reply yourself.";
}

Engine::Reply dispatch(const Engine::Command& command) {
    std::string app = flag(command, "--app").value_or(""), body = flag(command, "--body").value_or("");
    std::string title = flag(command, "--title").value_or("");
    // Counted in grapheme clusters, so an emoji built from several code points is one character.
    // Missing flags arrive here as empty strings: that fails the minimum of 1 for app and body,
    // while an empty title passes.
    std::size_t appLength = Text::graphemes(app), bodyLength = Text::graphemes(body);
    if (appLength < 1 || appLength > 60 || bodyLength < 1 || bodyLength > 6000 || Text::graphemes(title) > 200)
        throw Engine::Failure(
            "A draft needs the app name (1-60), the review text (1-6,000) and a title up to 200 characters");
    auto ratingText = flag(command, "--rating");
    auto rating = ratingText ? ASC::decimal(*ratingText) : std::nullopt;
    // Text that is not a whole number, such as "4.5", leaves rating empty and fails here too, so
    // the value is present when it goes into the request.
    if (!rating || *rating < 1 || *rating > 5) throw Engine::Failure("rating must be 1 to 5");
    Engine::Value request = {{"app", app}, {"title", title}, {"body", body}, {"rating", *rating}};
    if (auto lang = flag(command, "--lang")) {
        // "de" and "pt-BR" pass, "EN" does not. Without the flag the request carries no "lang" at
        // all.
        static const Text::Regex pattern("[a-z]{2,3}(\\-[A-Za-z]{2,4})?");
        if (!pattern.matches(*lang)) throw Engine::Failure("bad language " + *lang);
        request["lang"] = *lang;
    }
    if (auto tone = flag(command, "--tone")) {
        if (*tone != "friendly" && *tone != "formal" && *tone != "short")
            throw Engine::Failure("tone must be friendly, formal or short");
        request["tone"] = *tone;
    }

    auto url = endpoint();
    if (!url)
        throw Engine::Failure("Reply drafts are not set up on this computer.");
    Engine::HttpAnswer answer =
        Engine::send("POST", *url,
                     {{"Authorization", "Bearer " + credential()}, {"Content-Type", "application/json"}},
                     request.dump(), 45);
    Engine::Value parsed = JsonReader::parse(Text::validUtf8(answer.body));
    // Anything but an object is replaced by an empty one, so the lookups below work and the run
    // ends in the failure sentence.
    if (!parsed.is_object()) parsed = Engine::Value::object();
    auto ok = parsed.find("ok");
    auto draft = parsed.find("draft");
    // Status 200 alone is not enough. A 200 with "ok" false and the error "limit_day" still ends
    // in the sentence about tomorrow.
    if (answer.status == 200 && ok != parsed.end() && *ok == true && draft != parsed.end() && draft->is_string()) {
        Engine::Value flags = Engine::Value::array();
        if (auto it = parsed.find("flags"); it != parsed.end() && it->is_array()) {
            // One entry that is not a string drops the whole list: ["a", 3] is returned as [].
            bool texts = true;
            for (const auto& entry : *it) texts = texts && entry.is_string();
            if (texts) flags = *it;
        }
        auto text = [&](const char* name, const std::string& fallback) {
            auto it = parsed.find(name);
            return it != parsed.end() && it->is_string() ? it->get<std::string>() : fallback;
        };
        return {{"ok", true},
                {"draft", *draft},
                {"flags", flags},
                {"provider", text("provider", "")},
                {"language", text("language", "und")},
                {"sentiment", text("sentiment", "")}};
    }
    std::optional<std::string> code;
    if (auto it = parsed.find("error"); it != parsed.end() && it->is_string()) code = it->get<std::string>();
    throw Engine::Failure(message(answer.status, code));
}

}  // namespace AIDraft
