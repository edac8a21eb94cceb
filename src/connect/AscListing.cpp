// The store listing: "aso" reads the live and the prepared texts of every
// locale, "aso-set" writes one field of one locale.

#include <future>

#include "base/Regex.h"
#include "base/Text.h"
#include "connect/ASC.h"

namespace ASC {
namespace {

using Resource = std::optional<Value>;
// Holds the first live and the first prepared resource found in one answer. Either side stays
// empty when nothing matches, and callers test it before they use its id.
struct Pair {
    Resource live;
    Resource edit;
};
using LocalizationMap = std::map<std::string, Value>;

// Doubles as the list of fields that setField accepts: a key missing here is refused before any
// request. The numbers are compared with grapheme counts, not bytes.
const Value& limits() {
    static const Value value = {{"name", 30}, {"subtitle", 30}, {"keywords", 100}, {"promotionalText", 170}};
    return value;
}

bool isLive(const std::string& state) { return state == "READY_FOR_DISTRIBUTION" || state == "READY_FOR_SALE"; }

// Narrower than "not live": versions() may put a version into edit whose state is not in this set,
// and setField then refuses every field but promotionalText.
bool isEditable(const std::string& state) {
    static const std::set<std::string> states = {"PREPARE_FOR_SUBMISSION", "DEVELOPER_REJECTED", "REJECTED",
                                                 "METADATA_REJECTED", "INVALID_BINARY"};
    return states.count(state) > 0;
}

// A missing attribute and one that is not a string both give nullopt, so a JSON null in an answer
// never reaches get<std::string>(), which would throw.
std::optional<std::string> textAttribute(const Value& attributes, const char* name) {
    auto it = attributes.find(name);
    if (it == attributes.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Sorts up to ten iOS versions into live and edit, where the first match in the order of the
// answer wins. Replaced versions are dropped. A version without a readable state still counts as
// edit here, but setField treats such a version as none in preparation.
Pair versions(const std::string& app) {
    Value answer = call("GET", "/v1/apps/" + app + "/appStoreVersions",
                        {{"filter[platform]", "IOS"},
                         {"limit", "10"},
                         {"fields[appStoreVersions]", "versionString,appStoreState,createdDate"}});
    Pair pair;
    for (const auto& resource : data(answer)) {
        auto state = textAttribute(attrs(resource), "appStoreState");
        if (state && isLive(*state)) {
            if (!pair.live) pair.live = resource;
        } else if (!state || *state != "REPLACED_WITH_NEW_VERSION") {
            if (!pair.edit) pair.edit = resource;
        }
    }
    return pair;
}

// Works like versions(), except that an entry without a readable state is skipped: the missing
// state becomes "", which is neither live nor accepted for edit.
Pair infos(const std::string& app) {
    Value answer = call("GET", "/v1/apps/" + app + "/appInfos", {{"fields[appInfos]", "appStoreState,state"}});
    Pair pair;
    for (const auto& resource : data(answer)) {
        std::string state = textAttribute(attrs(resource), "appStoreState").value_or("");
        if (isLive(state)) {
            if (!pair.live) pair.live = resource;
        } else if (!state.empty() && state != "REPLACED_WITH_NEW_VERSION") {
            if (!pair.edit) pair.edit = resource;
        }
    }
    return pair;
}

// Reads one page of at most 50 localizations into a map keyed by locale. Entries without a locale
// are skipped, and a repeated locale keeps its last entry.
LocalizationMap locs(const std::string& path, const std::string& type, const std::string& fields) {
    Value answer = call("GET", path, {{"limit", "50"}, {"fields[" + type + "]", fields}});
    LocalizationMap map;
    for (const auto& resource : data(answer)) {
        Value attributes = attrs(resource);
        auto locale = textAttribute(attributes, "locale");
        if (!locale) continue;
        // The id sits beside the attributes in the answer, so it is copied in among them; setField
        // needs it later to choose between changing and creating a localization.
        attributes["id"] = id(resource);
        map[*locale] = attributes;
    }
    return map;
}

// Without a resource there is no id to build the path from, so the result is an empty map and no
// request is made. versionLocs follows the same rule.
LocalizationMap infoLocs(const Resource& info) {
    if (!info) return {};
    return locs("/v1/appInfos/" + id(*info) + "/appInfoLocalizations", "appInfoLocalizations", "locale,name,subtitle");
}

LocalizationMap versionLocs(const Resource& version) {
    if (!version) return {};
    return locs("/v1/appStoreVersions/" + id(*version) + "/appStoreVersionLocalizations",
                "appStoreVersionLocalizations", "locale,keywords,promotionalText");
}

Value vinfo(const Resource& version) {
    if (!version) return nullptr;
    Value attributes = attrs(*version);
    // Gives null for an absent attribute, so the three keys of the result are present whatever the
    // answer held.
    auto member = [&](const char* name) { return attributes.contains(name) ? attributes[name] : Value(); };
    return {{"id", id(*version)}, {"version", member("versionString")}, {"state", member("appStoreState")}};
}

// An absent locale, an absent field and a value that is not text all become null, while an empty
// string stays an empty string.
Value textOrNull(const LocalizationMap& map, const std::string& locale, const char* name) {
    auto it = map.find(locale);
    if (it == map.end()) return nullptr;
    auto text = textAttribute(it->second, name);
    return text ? Value(*text) : Value();
}

// A prepared text is a draft only when it differs from the live one.
Value draft(bool prepared, const Value& live, const LocalizationMap& map, const std::string& locale, const char* name) {
    if (!prepared) return nullptr;
    Value text = textOrNull(map, locale, name);
    // With live "Notes" and prepared "Notes" the result is null; with prepared "Notes Pro", or
    // with no live text at all, the prepared text is returned. A prepared empty string over a live
    // "Notes" counts as a draft too.
    if (text.is_null() || (!live.is_null() && live == text)) return nullptr;
    return text;
}

// Turns a state such as "WAITING_FOR_REVIEW" into "waiting for review" for the error message in
// setField.
std::string spokenState(std::string state) {
    state = Text::lower(state);
    for (char& c : state)
        if (c == '_') c = ' ';
    return state;
}

Value written(const Value& answer, const std::string& locale, const std::string& field, const std::string& value) {
    Value resource = answer.is_object() && answer.contains("data") ? answer["data"] : Value();
    Value attributes = attrs(resource);
    // Prefers the value the server returned over the one sent, so the caller sees what was stored.
    // The sent text stands in only when the answer lacks the field.
    Value stored = attributes.contains(field) ? attributes[field] : Value(value);
    return {{"ok", true}, {"locale", locale}, {"field", field}, {"value", stored}};
}

}  // namespace

// Reads in two waves, because the localization paths need the ids found by the first. The requests
// within a wave run at the same time. A failure in any of them is rethrown by get(), so the
// listing comes back whole or not at all.
Value listing(const std::string& app) {
    auto versionsRead = std::async(std::launch::async, versions, app);
    auto infosRead = std::async(std::launch::async, infos, app);
    Pair version = versionsRead.get();
    Pair info = infosRead.get();

    auto liveInfo = std::async(std::launch::async, infoLocs, info.live);
    auto editInfo = std::async(std::launch::async, infoLocs, info.edit);
    auto liveVersion = std::async(std::launch::async, versionLocs, version.live);
    auto editVersion = std::async(std::launch::async, versionLocs, version.edit);
    LocalizationMap liveInfos = liveInfo.get(), editInfos = editInfo.get();
    LocalizationMap liveVersions = liveVersion.get(), editVersions = editVersion.get();

    // The union of all four maps, so a locale that exists only in the prepared texts still gets a
    // row. The set also puts the rows in sorted order.
    std::set<std::string> locales;
    for (const auto* map : {&liveInfos, &editInfos, &liveVersions, &editVersions})
        for (const auto& [locale, attributes] : *map) locales.insert(locale);

    Value rows = Value::array();
    for (const auto& locale : locales) {
        Value name = textOrNull(liveInfos, locale, "name");
        Value subtitle = textOrNull(liveInfos, locale, "subtitle");
        Value keywords = textOrNull(liveVersions, locale, "keywords");
        rows.push_back({{"locale", locale},
                        {"name", name},
                        {"subtitle", subtitle},
                        {"keywords", keywords},
                        {"draft_name", draft(info.edit.has_value(), name, editInfos, locale, "name")},
                        {"draft_subtitle", draft(info.edit.has_value(), subtitle, editInfos, locale, "subtitle")},
                        {"draft_keywords", draft(version.edit.has_value(), keywords, editVersions, locale, "keywords")}});
    }
    return {{"ok", true},
            {"live", vinfo(version.live)},
            {"editable", vinfo(version.edit)},
            {"locales", rows},
            {"limits", limits()}};
}

// Checks field, locale and length before the first request, then picks the resource to write to,
// and last changes the locale's localization or creates it.
Value setField(const std::string& app, const std::string& locale, const std::string& field, const std::string& value) {
    if (!limits().contains(field)) throw Engine::Failure("field must be name, subtitle, keywords or promotionalText");
    // Admits forms such as "de", "en-US" and "zh-Hans". The locale is later compared exactly with
    // the keys of the map, so its letter case matters.
    static const Text::Regex localePattern("[a-z]{2,3}(\\-[A-Za-z]{2,4})?");
    if (!localePattern.matches(locale)) throw Engine::Failure("bad locale " + locale);
    std::string text = Text::trim(value);
    // Relies on the field check above, since a constant lookup needs the key to exist. The count
    // is taken after trimming: a subtitle of 30 graphemes with a trailing space passes, one of 31
    // throws. An empty text passes as well.
    std::int64_t limit = limits()[field].get<std::int64_t>();
    std::size_t count = Text::graphemes(text);
    if (static_cast<std::int64_t>(count) > limit)
        throw Engine::Failure(field + " is " + std::to_string(count) + " characters; the limit is " +
                              std::to_string(limit));

    bool infoField = field == "name" || field == "subtitle";
    Pair version = versions(app);
    Resource target;  // the version that receives keywords or promotional text
    bool fallback = false;
    std::optional<std::string> state = version.edit ? textAttribute(attrs(*version.edit), "appStoreState") : std::nullopt;
    if (state) {
        // This also stops name and subtitle, although they are written to the app info and not to
        // the version.
        if (!isEditable(*state) && field != "promotionalText")
            throw Engine::Failure("Version " + textAttribute(attrs(*version.edit), "versionString").value_or("") + " is " +
                                  spokenState(*state) + "; Apple opens its text again once review ends.");
        if (!infoField) {
            if (isEditable(*state)) target = version.edit;
            else fallback = true;
        }
    } else if (!infoField) {
        fallback = true;
    }
    // Only promotionalText may go to the live version. For example, while the next version is
    // "WAITING_FOR_REVIEW", promotionalText goes to the live one if there is one, whereas keywords
    // have already thrown above.
    if (fallback) {
        if (field == "promotionalText" && version.live) target = version.live;
        else
            throw Engine::Failure(
                "No version in preparation. Create the next version in App Store Connect, then edit keywords here.");
    }

    if (infoField) {
        Pair info = infos(app);
        if (!info.edit)
            throw Engine::Failure("No version in preparation. Create the next version in App Store Connect, then edit "
                                  "the name and subtitle here.");
        LocalizationMap map = infoLocs(info.edit);
        auto it = map.find(locale);
        // A known id means the localization exists and is changed with PATCH. Otherwise a POST
        // creates it, and that body must also name the locale and the app info it belongs to.
        if (it != map.end() && it->second["id"].is_string() && !it->second["id"].get<std::string>().empty()) {
            std::string localization = it->second["id"];
            Value body = {{"data", {{"type", "appInfoLocalizations"}, {"id", localization}, {"attributes", {{field, text}}}}}};
            return written(call("PATCH", "/v1/appInfoLocalizations/" + localization, {}, body), locale, field, text);
        }
        Value body = {{"data",
                       {{"type", "appInfoLocalizations"},
                        {"attributes", {{"locale", locale}, {field, text}}},
                        {"relationships", {{"appInfo", {{"data", {{"type", "appInfos"}, {"id", id(*info.edit)}}}}}}}}}};
        return written(call("POST", "/v1/appInfoLocalizations", {}, body), locale, field, text);
    }

    // target is set here: each path for a version field has either assigned it or thrown, so
    // id(*target) below has a value to read.
    LocalizationMap map = versionLocs(target);
    auto it = map.find(locale);
    if (it != map.end() && it->second["id"].is_string() && !it->second["id"].get<std::string>().empty()) {
        std::string localization = it->second["id"];
        Value body = {
            {"data", {{"type", "appStoreVersionLocalizations"}, {"id", localization}, {"attributes", {{field, text}}}}}};
        return written(call("PATCH", "/v1/appStoreVersionLocalizations/" + localization, {}, body), locale, field, text);
    }
    Value body = {
        {"data",
         {{"type", "appStoreVersionLocalizations"},
          {"attributes", {{"locale", locale}, {field, text}}},
          {"relationships", {{"appStoreVersion", {{"data", {{"type", "appStoreVersions"}, {"id", id(*target)}}}}}}}}}};
    return written(call("POST", "/v1/appStoreVersionLocalizations", {}, body), locale, field, text);
}

}  // namespace ASC
