// Customer reviews of every app with their topic and country, and posting
// a reply to one review.

#include <algorithm>

#include "base/Text.h"
#include "connect/ASC.h"
#include "connect/ISO3166.h"
#include "engine/InputFile.h"

namespace ASC {
namespace {

// One label with the lower-case fragments that select it. topic() searches lowered text, so a
// fragment with a capital letter would never match.
struct Topic {
    const char* name;
    std::vector<std::string> words;
};

// Tested in this order, topic by topic and word by word; the words are fragments.
const std::vector<Topic>& topics() {
    // Order decides ties: a text with both "refund" and "crash" is "price", because that entry is
    // tested first. Moving an entry or adding a short fragment can change the topic of reviews
    // that matched a later one.
    static const std::vector<Topic> list = {
        {"price",
         {"price", "pay", "paid", "subscri", "money", "expensive", "cost", "$", "€", "£", "refund", "trial", "payant",
          "cher", "abonn", "prix", "abo", "kosten", "teuer", "bezahl", "betal", "dyr", "abonnement", "pago", "precio",
          "suscrip", "ads"}},
        {"bug",
         {"crash", "bug", "doesn't work", "doesnt work", "not working", "won't", "freez", "broken", "error",
          "ne marche", "fonctionne pas", "funktioniert nicht", "virker ikke", "no funciona"}},
        {"content",
         {"missing", "wrong", "incorrect", "outdated", "question", "manque", "image", "fehlt", "falsch", "mangler",
          "forkert"}},
    };
    return list;
}

std::string textOr(const Value& attributes, const char* name, const std::string& fallback) {
    auto it = attributes.find(name);
    return it != attributes.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Looks the code up before falling back to its first two letters, because those often mislead:
// "AUT" is "at" in the table, while its prefix "au" is Australia. A code outside the table, such
// as "XKX", becomes "xk".
std::string country(const std::string& territory) {
    if (territory.empty()) return "";
    auto it = ISO3166::table().find(territory);
    if (it != ISO3166::table().end()) return it->second;
    return Text::lower(Text::prefixGraphemes(territory, 2));
}

// Gives null for a missing key and also for anything that is not an object, so calls can be nested
// without a check at each level.
Value member(const Value& object, const char* name) {
    if (!object.is_object()) return Value();
    auto it = object.find(name);
    return it == object.end() ? Value() : *it;
}

}  // namespace

// The first fragment found decides, and the stars only adjust the outcome. "Nothing missing"
// matches "content", which five stars turn into "praise" and four leave as "content". Without a
// match, four stars or more give "praise" and fewer give "other".
std::string topic(std::int64_t stars, const std::string& text) {
    std::string lowered = Text::lower(text);
    for (const auto& entry : topics()) {
        for (const auto& word : entry.words) {
            if (lowered.find(word) == std::string::npos) continue;
            std::string name = entry.name;
            if (stars >= 5 && name == "content") return "praise";
            return name;
        }
    }
    return stars >= 4 ? "praise" : "other";
}

Value reviews(std::int64_t perApp) {
    // This read stands outside the try below, so a failure to list the apps ends the whole call,
    // while a failure for one app only adds an entry to errors.
    std::vector<Value> list = apps();
    Value rows = Value::array();
    Value errors = Value::array();
    // Keeps the page size between 1 and 200: 0 becomes 1 and 500 becomes 200.
    std::int64_t limit = std::clamp<std::int64_t>(perApp, 1, 200);
    for (const auto& app : list) {
        std::string appId = app["id"];
        std::string name = app["name"].is_string() ? app["name"].get<std::string>() : appId;
        Value answer;
        try {
            answer = call("GET", "/v1/apps/" + appId + "/customerReviews",
                          {{"sort", "-createdDate"},
                           {"limit", std::to_string(limit)},
                           {"include", "response"},
                           {"fields[customerReviewResponses]", "responseBody,state,lastModifiedDate"}});
        } catch (const std::exception& error) {
            errors.push_back(name + ": " + Text::prefixGraphemes(error.what(), 80));
            continue;
        }
        // Replies arrive apart from the reviews, in "included". They are indexed by id first, so
        // that each review can pick up its own through its relationship.
        std::map<std::string, Value> responses;
        Value included = member(answer, "included");
        // One entry that is not an object sets aside the whole list; the reviews are still
        // returned, with null replies.
        bool objects = included.is_array();
        if (objects)
            for (const auto& entry : included) objects = objects && entry.is_object();
        if (objects) {
            for (const auto& entry : included) {
                if (member(entry, "type") != Value("customerReviewResponses")) continue;
                responses[id(entry)] = attrs(entry);
            }
        }
        for (const auto& resource : data(answer)) {
            Value attributes = attrs(resource);
            Value rating = member(attributes, "rating");
            // A review without a whole-number rating counts as three stars, which can never turn
            // into "praise".
            std::int64_t stars = rating.is_number_integer() ? rating.get<std::int64_t>() : 3;
            std::string title = textOr(attributes, "title", ""), body = textOr(attributes, "body", "");
            std::string created = textOr(attributes, "createdDate", "");
            Value responseId = member(member(member(member(resource, "relationships"), "response"), "data"), "id");
            // Both stay null when the review names no response or when that response was not
            // included.
            Value reply = nullptr, replyState = nullptr;
            if (responseId.is_string()) {
                if (auto it = responses.find(responseId.get<std::string>()); it != responses.end()) {
                    reply = member(it->second, "responseBody");
                    replyState = member(it->second, "state");
                }
            }
            rows.push_back({{"id", id(resource)},
                            {"app_id", appId},
                            {"app", name},
                            {"slug", appId},
                            {"stars", stars},
                            {"title", title},
                            {"body", body},
                            {"cc", country(textOr(attributes, "territory", ""))},
                            {"date", Text::prefixGraphemes(created, 10)},
                            {"topic", topic(stars, title + " " + body)},
                            {"reply", reply},
                            {"reply_state", replyState}});
        }
    }
    // Newest day first, with empty dates last. Dates compare as text, which works while they start
    // with year, month and day. Only the day is kept, so the stable sort leaves reviews of one day
    // in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const Value& a, const Value& b) {
        const std::string &left = a["date"].get_ref<const std::string&>(), &right = b["date"].get_ref<const std::string&>();
        if (left.empty() != right.empty()) return right.empty();
        return left > right;
    });
    return {{"ok", true}, {"reviews", rows}, {"errors", errors}};
}

// Takes the review id from command[1] and the path of the text file from command[2], and posts the
// text as the response to that review.
Value reply(const Engine::Command& command) {
    if (command.size() < 3) throw Engine::Failure("missing argument 2");
    const std::string& path = command[2];
    // A reply holds at most 5,970 characters: a file of megabytes is none.
    std::string text = Text::trim(Text::validUtf8(Engine::readInputFile(path, 4)));
    // Counted after trimming, so a file holding only white space gives 0 and is refused before any
    // request.
    std::size_t count = Text::graphemes(text);
    if (count == 0 || count > 5970) throw Engine::Failure("A reply needs 1 to 5,970 characters");
    const std::string& review = command[1];
    Value body = {{"data",
                   {{"type", "customerReviewResponses"},
                    {"attributes", {{"responseBody", text}}},
                    {"relationships", {{"review", {{"data", {{"type", "customerReviews"}, {"id", review}}}}}}}}}};
    Value answer = call("POST", "/v1/customerReviewResponses", {}, body);
    // Stays null when the answer carries no state; the reply is still reported as ok, since call()
    // returned.
    Value state = member(attrs(member(answer, "data")), "state");
    return {{"ok", true}, {"state", state}};
}

}  // namespace ASC
