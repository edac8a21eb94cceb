// Seed keyword lists for a new country and copying them into it, grouped by
// the language of each storefront's listing.

#include <algorithm>
#include <sstream>

#include "base/Text.h"
#include "base/Unique.h"
#include "engine/EngineCountries.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineTracking.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// Helps a new country start with keywords the app already tracks elsewhere. A static table maps
// each listed country code to its listing locale, and langKey reduces a locale to the part that
// decides whether two countries share a language. seeds uses both to offer the app's other
// countries as sources, best match first, and only reads. trackCountry then collects the terms of
// the chosen sources and hands them to track, which does the writing.
std::vector<std::string> pieces(const std::string& locale) {
    std::vector<std::string> out;
    std::istringstream stream(locale);
    for (std::string piece; std::getline(stream, piece, '-');)
        if (!piece.empty()) out.push_back(piece);
    return out;
}

// A country whose listing locale names the country itself ("de-DE" for de, "it" for it).
bool isHome(const std::string& cc, const std::string& locale) {
    auto parts = pieces(locale);
    return !parts.empty() && Text::lower(parts.back()) == cc;
}

}  // namespace

// The table is built once, on the first call, and shared by later calls. The groups are kept by
// locale for easy editing and turned round here into country to locale, so "at de" under de-DE
// becomes two entries.
const std::map<std::string, std::string>& storeLangs() {
    static const std::map<std::string, std::string> table = [] {
        static const std::pair<const char*, const char*> groups[] = {
            {"en-GB",
             "ae af ag ai al am ao az ba bb be bf bg bh bj bm bn bs bt bw by bz cd cg cv cy cz dk dm dz ee eg fi fj "
             "fm gb gd ge gh gm gr gw gy hr hu id ie il in iq is jm jo ke kg kh kn kw ky kz la lb lc lk lr lt lu lv "
             "ly ma md me mg mk ml mm mn mr ms mt mu mv mw my mz na ne ng no np nr om pg ph pk pl pw qa ro rs rw sa "
             "sb sc sg si sk sl sn sr st sz tc td th tj tm tn to tr tt tz ua ug uy uz vc vg vn vu xk ye za zm zw"},
            {"es-MX", "ar bo cl co cr do ec gt hn mx ni pa pe py sv ve"},
            {"fr-FR", "ci cm fr ga"},
            {"de-DE", "at de"},
            {"en-AU", "au nz"},
            {"zh-Hant-HK", "hk mo"},
            {"de-CH", "ch"},
            {"en-CA", "ca"},
            {"en-US", "us"},
            {"es-ES", "es"},
            {"it", "it"},
            {"ja", "jp"},
            {"ko", "kr"},
            {"nl", "nl"},
            {"pt-BR", "br"},
            {"pt-PT", "pt"},
            {"ru", "ru"},
            {"sv", "se"},
            {"zh-Hans-CN", "cn"},
            {"zh-Hant-TW", "tw"},
        };
        std::map<std::string, std::string> langs;
        for (const auto& [locale, codes] : groups) {
            std::istringstream stream(codes);
            // emplace keeps the first entry, so a code listed in two groups would stay with the
            // earlier one.
            for (std::string cc; stream >> cc;) langs.emplace(cc, locale);
        }
        return langs;
    }();
    return table;
}

// Returns the full locale and its comparison key. The key is normally the first piece, so de-DE
// and de-CH both give "de". Chinese keeps its script as well, so zh-Hant-HK matches zh-Hant-TW but
// not zh-Hans-CN. No locale gives an empty key, which seeds treats as matching nothing.
std::pair<std::string, std::string> langKey(const std::optional<std::string>& locale) {
    std::string text = locale.value_or("");
    auto parts = pieces(text);
    if (parts.empty()) return {text, ""};
    if (parts[0] == "zh") return {text, parts.size() > 1 ? parts[0] + "-" + parts[1] : parts[0]};
    return {text, parts[0]};
}

Reply seeds(EngineDatabase& db, const std::string& app, const std::string& target) {
    const auto& langs = storeLangs();
    std::optional<std::string> targetLocale;
    if (auto it = langs.find(target); it != langs.end()) targetLocale = it->second;
    std::string targetKey = langKey(targetLocale).second;

    // Source holds pointers to these lists, so the map must stay alive and unchanged until the
    // reply values are built.
    std::map<std::string, std::vector<std::string>> terms;
    for (auto& row : db.query("SELECT cc, term FROM tracked WHERE app_id=? AND cc<>?", {app, target}))
        terms[textOf(row[0])].push_back(textOf(row[1]));

    struct Source {
        std::string cc, locale;
        const std::vector<std::string>* terms;
    };
    std::vector<Source> same;
    if (!targetKey.empty())
        for (const auto& [cc, list] : terms)
            if (auto it = langs.find(cc); it != langs.end() && langKey(it->second).second == targetKey)
                same.push_back({cc, it->second, &list});
    // Home countries come first, then those with exactly the target's locale, then longer lists,
    // then the country code so that the order is fixed. For target "at" (de-DE), both de and ch
    // are home countries, but de goes before ch because its locale is also the same.
    std::stable_sort(same.begin(), same.end(), [&](const Source& a, const Source& b) {
        bool homeA = isHome(a.cc, a.locale), homeB = isHome(b.cc, b.locale);
        if (homeA != homeB) return homeA;
        bool exactA = a.locale == targetLocale, exactB = b.locale == targetLocale;
        if (exactA != exactB) return exactA;
        if (a.terms->size() != b.terms->size()) return a.terms->size() > b.terms->size();
        return a.cc < b.cc;
    });

    Value list = Value::array();
    auto seed = [](const std::string& cc, const std::string& locale, bool isSame, const std::vector<std::string>& words) {
        return Value{{"cc", cc}, {"kind", "country"}, {"lang", locale}, {"same", isSame}, {"terms", words}};
    };
    for (const auto& source : same) list.push_back(seed(source.cc, source.locale, true, *source.terms));
    // The us list is offered even when its language differs from the target's, but not a second
    // time when it is already among the matches. It is missing when the app tracks nothing there
    // or when us is the target itself.
    if (auto us = terms.find("us"); us != terms.end() &&
                                    std::none_of(same.begin(), same.end(), [](const Source& s) { return s.cc == "us"; }))
        list.push_back(seed("us", langs.at("us"), targetKey == "en", us->second));

    return {{"cc", target},
            {"lang", targetLocale ? Value(*targetLocale) : Value(nullptr)},
            {"ok", true},
            {"seeds", list}};
}

Reply trackCountry(EngineDatabase& db, const std::string& app, const std::string& target,
                   const std::vector<std::string>& sources) {
    std::vector<std::string> terms;
    for (const auto& source : sources) {
        // "ads" names a source that is not a country, so it has no tracked rows to copy.
        if (source == "ads") continue;
        for (auto& row : db.query("SELECT term FROM tracked WHERE app_id=? AND cc=?", {app, Text::lower(source)}))
            if (auto term = textOf(row[0]); !term.empty()) terms.push_back(std::move(term));
    }
    terms = unique(terms);
    // Both checks run before track, so a refused request writes nothing. An empty selection is
    // reported before an unsupported country.
    if (terms.empty())
        throw Failure("No keywords to copy from the chosen sources. Pick another source or add keywords first.");
    if (!storefronts().count(target) && !hintStorefronts().count(target))
        throw Failure("Ostralyn doesn't support the " + Text::upper(target) + " App Store yet (no storefront id).");

    track(db, app, target, terms, "new-country");
    // Counts everything now tracked in the target, including terms that were there before this
    // copy.
    Value count = db.scalar("SELECT COUNT(*) FROM tracked WHERE app_id=? AND cc=?", {app, target});
    return {{"cc", target}, {"keywords", count}, {"ok", true}};
}

}  // namespace Engine
