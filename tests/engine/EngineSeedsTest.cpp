/*
 * Checks which countries the engine offers as keyword sources when an app enters a new storefront,
 * and what happens when those sources are copied. The first tests need no database: they pin the
 * country-to-locale table and the language key taken from a locale. The others write rows into a
 * temporary database, call Engine::seeds or Engine::trackCountry for a target country, and compare
 * the reply or the rows left behind. App 1 is the usual subject, and rows of other apps are added
 * to show that they stay out of its results.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/Text.h"
#include "engine/EngineCountries.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"
#include "support/TestKit.h"

using Engine::Value;
using TestKit::failureOf;
using TestKit::TempDatabase;

namespace {

// Shared by the four refusal cases in which the chosen sources yield no term at all.
const std::string kNoKeywords = "No keywords to copy from the chosen sources. Pick another source or add keywords first.";

// Members are built in declaration order and destroyed in reverse, so temp exists before db is
// opened from it and outlives db. Swapping the two would break both.
class Seeds : public ::testing::Test {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();

    // "cc:lang:same:term,term" per seed, joined by spaces.
    std::string seedsOf(const std::string& target) {
        // Named so that it outlives the loop below, which walks a reference into it.
        auto reply = Engine::seeds(*db, "1", target);
        std::string out;
        for (const auto& seed : reply["seeds"]) {
            EXPECT_EQ(seed["kind"], "country");
            // This conversion throws unless terms is an array of strings, so a wrongly shaped seed
            // fails the test.
            std::vector<std::string> terms = seed["terms"];
            out += (out.empty() ? "" : " ") + seed["cc"].get<std::string>() + ":" + seed["lang"].get<std::string>() +
                   ":" + (seed["same"].get<bool>() ? "same" : "other") + ":" + Text::join(terms, ",");
        }
        return out;
    }
};

TEST(StoreLangs, TableIsTheListingLocaleOfEveryStorefront) {
    std::string table;
    // The table is joined in its own iteration order, so the expected text also requires the codes
    // to come out alphabetically.
    for (const auto& [cc, locale] : Engine::storeLangs()) table += cc + "=" + locale + " ";
    EXPECT_EQ(table,
        "ae=en-GB af=en-GB ag=en-GB ai=en-GB al=en-GB am=en-GB ao=en-GB ar=es-MX at=de-DE au=en-AU az=en-GB "
        "ba=en-GB bb=en-GB be=en-GB bf=en-GB bg=en-GB bh=en-GB bj=en-GB bm=en-GB bn=en-GB bo=es-MX br=pt-BR "
        "bs=en-GB bt=en-GB bw=en-GB by=en-GB bz=en-GB ca=en-CA cd=en-GB cg=en-GB ch=de-CH ci=fr-FR cl=es-MX "
        "cm=fr-FR cn=zh-Hans-CN co=es-MX cr=es-MX cv=en-GB cy=en-GB cz=en-GB de=de-DE dk=en-GB dm=en-GB "
        "do=es-MX dz=en-GB ec=es-MX ee=en-GB eg=en-GB es=es-ES fi=en-GB fj=en-GB fm=en-GB fr=fr-FR ga=fr-FR "
        "gb=en-GB gd=en-GB ge=en-GB gh=en-GB gm=en-GB gr=en-GB gt=es-MX gw=en-GB gy=en-GB hk=zh-Hant-HK "
        "hn=es-MX hr=en-GB hu=en-GB id=en-GB ie=en-GB il=en-GB in=en-GB iq=en-GB is=en-GB it=it jm=en-GB "
        "jo=en-GB jp=ja ke=en-GB kg=en-GB kh=en-GB kn=en-GB kr=ko kw=en-GB ky=en-GB kz=en-GB la=en-GB "
        "lb=en-GB lc=en-GB lk=en-GB lr=en-GB lt=en-GB lu=en-GB lv=en-GB ly=en-GB ma=en-GB md=en-GB me=en-GB "
        "mg=en-GB mk=en-GB ml=en-GB mm=en-GB mn=en-GB mo=zh-Hant-HK mr=en-GB ms=en-GB mt=en-GB mu=en-GB "
        "mv=en-GB mw=en-GB mx=es-MX my=en-GB mz=en-GB na=en-GB ne=en-GB ng=en-GB ni=es-MX nl=nl no=en-GB "
        "np=en-GB nr=en-GB nz=en-AU om=en-GB pa=es-MX pe=es-MX pg=en-GB ph=en-GB pk=en-GB pl=en-GB pt=pt-PT "
        "pw=en-GB py=es-MX qa=en-GB ro=en-GB rs=en-GB ru=ru rw=en-GB sa=en-GB sb=en-GB sc=en-GB se=sv "
        "sg=en-GB si=en-GB sk=en-GB sl=en-GB sn=en-GB sr=en-GB st=en-GB sv=es-MX sz=en-GB tc=en-GB td=en-GB "
        "th=en-GB tj=en-GB tm=en-GB tn=en-GB to=en-GB tr=en-GB tt=en-GB tw=zh-Hant-TW tz=en-GB ua=en-GB "
        "ug=en-GB us=en-US uy=en-GB uz=en-GB vc=en-GB ve=es-MX vg=en-GB vn=en-GB vu=en-GB xk=en-GB ye=en-GB "
        "za=en-GB zm=en-GB zw=en-GB ");
    // Every storefront has a listing locale, and nothing else has one.
    std::vector<std::string> langs, fronts;
    for (const auto& entry : Engine::storeLangs()) langs.push_back(entry.first);
    for (const auto& entry : Engine::storefronts()) fronts.push_back(entry.first);
    // Comparing vectors instead of sets also requires the same order and no extra duplicates on
    // either side.
    EXPECT_EQ(langs, fronts);

    std::map<std::string, int> groups;
    std::string homes;
    for (const auto& [cc, locale] : Engine::storeLangs()) {
        // The second half of the pair is the language key: en-GB, en-AU and en-US all count under
        // en, while zh-Hans-CN and zh-Hant-TW stay apart. Each code adds one to one group, and the
        // expected counts sum to 175 storefronts.
        ++groups[Engine::langKey(locale).second];
        // Without a hyphen rfind gives npos, and npos + 1 wraps to 0, so the whole locale is kept:
        // it and nl match their own codes, but ja does not match jp. For zh-Hans-CN the last part
        // is CN.
        auto last = locale.substr(locale.rfind('-') + 1);
        if (Text::lower(last) == cc) homes += cc + " ";
    }
    EXPECT_EQ(groups, (std::map<std::string, int>{{"de", 3}, {"en", 139}, {"es", 17}, {"fr", 4}, {"it", 1}, {"ja", 1},
                                                  {"ko", 1}, {"nl", 1}, {"pt", 2}, {"ru", 1}, {"sv", 1},
                                                  {"zh-Hans", 1}, {"zh-Hant", 3}}));
    // These countries have a locale that ends in their own code. Austria is absent because it
    // borrows de-DE, Macao because it borrows zh-Hant-HK.
    EXPECT_EQ(homes, "au br ca ch cn de es fr gb hk it mx nl pt ru tw us ");
}

TEST(StoreLangs, LanguageKeyOfALocale) {
    struct Case {
        std::optional<std::string> locale;
        std::string text, key;
    };
    // The first half of the pair is the input unchanged, with no locale read as empty text. The
    // key skips empty parts, so "--pt--BR" gives pt, and drops the region. Chinese keeps its
    // script when there is one: "zh--Hans" gives zh-Hans, plain zh stays zh.
    const Case cases[] = {
        {std::nullopt, "", ""},   {"", "", ""},           {"-", "-", ""},
        {"en-GB", "en-GB", "en"}, {"it", "it", "it"},     {"zh-Hant-HK", "zh-Hant-HK", "zh-Hant"},
        {"zh", "zh", "zh"},       {"--pt--BR", "--pt--BR", "pt"}, {"zh--Hans", "zh--Hans", "zh-Hans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.value_or("(none)"));
        EXPECT_EQ(Engine::langKey(c.locale), std::make_pair(c.text, c.key));
    }
}

TEST_F(Seeds, SameLanguageSourcesHomeFirstThenLocaleThenSizeThenCode) {
    struct Case {
        std::string tracked;  // cc:term rows
        std::string target, expected;
    };
    // For nz, whose locale is en-AU, the homes au, gb and us come before ie although ie has four
    // terms. Among the homes au leads by sharing the locale, then gb with two terms beats us with
    // one. The target is never its own source, and sources in another language are left out,
    // except the United States, which is then marked other.
    const Case cases[] = {
        {"de:a ch:b us:c", "at", "de:de-DE:same:a ch:de-CH:same:b us:en-US:other:c"},
        {"ie:a ie:b ie:c ie:d gb:a gb:b us:x au:a", "nz",
         "au:en-AU:same:a gb:en-GB:same:a,b us:en-US:same:x ie:en-GB:same:a,b,c,d"},
        {"gb:a us:b mt:a mt:b ca:c ca:d", "us", "ca:en-CA:same:c,d gb:en-GB:same:a mt:en-GB:same:a,b"},
        {"de:a us:b", "zz", "us:en-US:other:b"},
        {"cn:a mo:b hk:c", "tw", "hk:zh-Hant-HK:same:c mo:zh-Hant-HK:same:b"},
        {"de:a", "de", ""},
        // An English target gets the United States seed marked as the same language.
        {"de:a us:b", "gb", "us:en-US:same:b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " from " + c.tracked);
        // Each case starts from an empty table; otherwise sources of the case before would appear
        // in this one.
        temp.seed("DELETE FROM tracked");
        std::istringstream rows(c.tracked);
        // Extraction splits on spaces. The slicing relies on two-letter codes: "ie:a" gives ie
        // and, from index 3, a.
        for (std::string row; rows >> row;)
            temp.seed("INSERT INTO tracked VALUES ('1','" + row.substr(0, 2) + "','" + row.substr(3) + "','d','m')");
        EXPECT_EQ(seedsOf(c.target), c.expected);
    }
}

TEST_F(Seeds, ReplyNamesTheTargetAndItsLocale) {
    // The gb row belongs to app 2. The au request would list it if apps were mixed up, since both
    // countries are English.
    temp.seed("INSERT INTO tracked VALUES ('1','us','b','d','m'),('2','gb','x','d','m');");
    EXPECT_EQ(Engine::json(Engine::seeds(*db, "1", "zz")),
              R"({"cc":"zz","lang":null,"ok":true,"seeds":[{"cc":"us","kind":"country","lang":"en-US","same":false,)"
              R"("terms":["b"]}]})");
    EXPECT_EQ(Engine::json(Engine::seeds(*db, "1", "au")),
              R"({"cc":"au","lang":"en-AU","ok":true,"seeds":[{"cc":"us","kind":"country","lang":"en-US","same":true,)"
              R"("terms":["b"]}]})");
}

TEST_F(Seeds, TrackCountryCopiesTheSourcesOnce) {
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','d');"
              "INSERT INTO tracked VALUES ('1','de','ball','d','m'),('1','de','tor','d','m'),('1','ch','tor','d','m'),"
              "('1','ch','spiel','d','m'),('1','at','ball','2020-01-01','manual'),('2','de','fremd','d','m');");
    // de gives ball and tor, ch gives tor and spiel, which makes three distinct terms. Naming de
    // twice adds nothing, and app 2's fremd stays out.
    EXPECT_EQ(Engine::json(Engine::trackCountry(*db, "1", "at", {"DE", "ads", "ch", "de"})),
              R"({"cc":"at","keywords":3,"ok":true})");
    // ball was already tracked in at, so it keeps its old date and source; just the two new terms
    // carry today's date and new-country.
    EXPECT_EQ(temp.rows("SELECT term, added, source FROM tracked WHERE app_id='1' AND cc='at' ORDER BY term"),
              (std::vector<std::string>{"ball|2020-01-01|manual", "spiel|" + Engine::day(0) + "|new-country",
                                        "tor|" + Engine::day(0) + "|new-country"}));
}

TEST_F(Seeds, TrackCountryRefusals) {
    temp.seed("INSERT INTO added_apps VALUES ('1','A',NULL,'us','d');"
              "INSERT INTO tracked VALUES ('1','de','ball','d','m'),('9','de','ball','d','m');");
    struct Case {
        std::string app, target;
        std::vector<std::string> sources;
        std::string expected;
    };
    // App 9 has a tracked row in de but was never added, so having keywords is not enough to pass.
    // In the third case fr is a real storefront without tracked terms.
    const Case cases[] = {
        {"1", "at", {"ads"}, kNoKeywords},
        {"1", "at", {}, kNoKeywords},
        {"1", "at", {"fr", "ads"}, kNoKeywords},
        // The empty-source test comes before the storefront test.
        {"1", "zz", {"ads"}, kNoKeywords},
        {"1", "zz", {"de"}, "Ostralyn doesn't support the ZZ App Store yet (no storefront id)."},
        {"9", "at", {"de"}, "Add this app first. Ostralyn tracks keywords only for apps you've added."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(failureOf([&] { Engine::trackCountry(*db, c.app, c.target, c.sources); }), c.expected);
    }
    // Still the two seeded rows: none of the refused calls wrote anything.
    EXPECT_EQ(temp.rows("SELECT count(*) FROM tracked"), (std::vector<std::string>{"2"}));
}

}  // namespace
