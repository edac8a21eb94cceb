/*
 * Holds one app's listing in two forms: scripted replies for the fake App Store Connect and SQL
 * for a database. scriptListing works as a chain of ids: the first two replies hand out v1, v2, i1
 * and i2, and the four later paths are built on those ids, so a renamed id has to change in both
 * places. seedSql returns plain text in which dates stand as {day:N}, counted in days from today,
 * so those marks must be filled in before the SQL can run.
 */
#pragma once
// The journal app 6700000001 in the fake App Store Connect (live 4.2, a
// prepared 4.3, eight locales) and in a fixture database (its US keywords
// with popularity and ranks today and a week ago).

#include <string>

#include "fakes/FakeAppStoreConnect.h"

namespace JournalListing {

// seedSql spells the same id out inside its SQL strings, so a new value has to be entered there as
// well.
inline constexpr const char* kApp = "6700000001";
inline constexpr const char* kIssuer = "69a6de7a-1234-47e3-e053-5b8c7c11a4d1";
inline constexpr const char* kKeyId = "ABCDE12345";

// Scripts six GET replies: the versions, the app infos, and the localizations of each live and
// prepared record. Items of different replies share no ids, so a reader has to match a locale's
// name, subtitle and keywords by its locale code.
inline void scriptListing(Fakes::FakeAppStoreConnect& fake) {
    using F = Fakes::FakeAppStoreConnect;
    using nlohmann::json;
    // A std::string, because "/v1/apps/" + app could not join two plain character pointers.
    const std::string app = kApp;
    // The prepared version comes before the live one, so a reader that took the first item instead
    // of looking at appStoreState would swap the two.
    fake.script("GET", "/v1/apps/" + app + "/appStoreVersions",
                {F::json(F::document({
                    F::resource("appStoreVersions", "v2", {{"versionString", "4.3"}, {"appStoreState", "PREPARE_FOR_SUBMISSION"}}),
                    F::resource("appStoreVersions", "v1", {{"versionString", "4.2"}, {"appStoreState", "READY_FOR_SALE"}}),
                }))});
    // The live app info is READY_FOR_DISTRIBUTION while the live version is READY_FOR_SALE, so
    // code that looks for the live record has to know both states.
    fake.script("GET", "/v1/apps/" + app + "/appInfos",
                {F::json(F::document({
                    F::resource("appInfos", "i2", {{"appStoreState", "PREPARE_FOR_SUBMISSION"}}),
                    F::resource("appInfos", "i1", {{"appStoreState", "READY_FOR_DISTRIBUTION"}}),
                }))});
    // Names and subtitles belong to an app info and keywords to a version, hence one helper for
    // each kind of record.
    auto info = [](const char* id, const char* locale, const char* name, const char* subtitle) {
        return F::resource("appInfoLocalizations", id, {{"locale", locale}, {"name", name}, {"subtitle", subtitle}});
    };
    auto words = [](const char* id, const char* locale, const char* keywords) {
        return F::resource("appStoreVersionLocalizations", id, {{"locale", locale}, {"keywords", keywords}});
    };
    fake.script("GET", "/v1/appInfos/i1/appInfoLocalizations",
                {F::json(F::document({
                    info("a1", "en-US", "Sky Notes: Daily Journal", "Journal & mood tracker"),
                    info("a2", "es-MX", "Sky Notes: Diario", "Diario y estado de ánimo"),
                    info("a3", "fr-FR", "Sky Notes : Journal intime", "Journal, humeur & habitudes"),
                    info("a4", "de-DE", "Sky Notes: Tagebuch", "Tagebuch & Stimmung"),
                    info("a5", "ja", "Sky Notes: 日記", "日記・気分トラッカー"),
                    info("a6", "pt-BR", "Sky Notes: Diário", "Diário, humor e hábitos"),
                    info("a7", "ko", "Sky Notes: 일기", "일기와 기분 기록"),
                    info("a8", "en-GB", "Sky Notes: Daily Journal", "Journal & mood tracker"),
                }))});
    // Against i1, en-US has a new name and subtitle and es-MX a new subtitle. The other six
    // locales repeat their live texts, so they must not count as changed on account of these.
    fake.script("GET", "/v1/appInfos/i2/appInfoLocalizations",
                {F::json(F::document({
                    info("b1", "en-US", "Sky Notes: Journal Diary", "Daily journal, mood & habits"),
                    info("b2", "es-MX", "Sky Notes: Diario", "Diario, journal y hábitos"),
                    info("b3", "fr-FR", "Sky Notes : Journal intime", "Journal, humeur & habitudes"),
                    info("b4", "de-DE", "Sky Notes: Tagebuch", "Tagebuch & Stimmung"),
                    info("b5", "ja", "Sky Notes: 日記", "日記・気分トラッカー"),
                    info("b6", "pt-BR", "Sky Notes: Diário", "Diário, humor e hábitos"),
                    info("b7", "ko", "Sky Notes: 일기", "일기와 기분 기록"),
                    info("b8", "en-GB", "Sky Notes: Daily Journal", "Journal & mood tracker"),
                }))});
    fake.script("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations",
                {F::json(F::document({
                    words("c1", "en-US", "diary,notes,mood,planner,gratitude,writing,log"),
                    words("c2", "es-MX", "diario,notas,animo,journal"),
                    words("c3", "fr-FR", "journal,humeur,habitudes,notes,agenda"),
                    words("c4", "de-DE", "tagebuch,notizen,stimmung"),
                    words("c5", "ja", "日記,メモ,気分"),
                    words("c6", "pt-BR", "diario,notas,humor,journal,habitos,gratidao"),
                    words("c7", "ko", "일기,메모,기분,journal"),
                    words("c8", "en-GB", "diary,notes,mood"),
                }))});
    // Against v1, the keywords differ for en-US, es-MX and de-DE. Together with the app infos that
    // makes three changed locales, with de-DE changed by its keywords alone. The en-US field is 92
    // characters long, and "christmas" and "weihnachten" give two locales a seasonal word.
    fake.script("GET", "/v1/appStoreVersions/v2/appStoreVersionLocalizations",
                {F::json(F::document({
                    words("d1", "en-US",
                          "diary,notes,mood tracker,habit,gratitude,christmas,reflection,prompts,self care,memo,log,pen"),
                    words("d2", "es-MX", "diario,notas,journal,habit,gratitude"),
                    words("d3", "fr-FR", "journal,humeur,habitudes,notes,agenda"),
                    words("d4", "de-DE", "tagebuch,notizen,stimmung,weihnachten"),
                    words("d5", "ja", "日記,メモ,気分"),
                    words("d6", "pt-BR", "diario,notas,humor,journal,habitos,gratidao"),
                    words("d7", "ko", "일기,메모,기분,journal"),
                    words("d8", "en-GB", "diary,notes,mood"),
                }))});
}

// US keywords: popularity two days ago, ranks today and a week ago.
inline std::string seedSql() {
    std::string sql = "INSERT INTO added_apps VALUES ('6700000001','Sky Notes: Daily journal',NULL,'us','2026-01-01');";
    // The rows cover the ways a rank can move, with today's rank written before last week's:
    // "daily journal" rose from 12 to 8, "journal" fell from 19 to 23 and "mood tracker" stayed at
    // 4. "journal diary" had rank 11 and has none today, "habit" has popularity but no rank, and
    // "prompts" is tracked with no figures at all.
    struct Term {
        const char* term;
        int pop;  // 0: none
        int rank, rank7d;  // 0: none
    } terms[] = {{"daily journal", 62, 8, 12}, {"journal", 71, 23, 19}, {"mood tracker", 55, 4, 4},
                 {"diary", 68, 31, 45},        {"habit", 48, 0, 0},     {"gratitude journal", 40, 12, 9},
                 {"notes", 80, 60, 70},        {"self care", 35, 15, 22}, {"prompts", 0, 0, 0},
                 {"dream journal", 30, 3, 5},  {"memo", 22, 40, 41},    {"journal diary", 26, 0, 11}};
    for (const Term& t : terms) {
        // The term goes between single quotes just as it is, so a new term must not contain an
        // apostrophe.
        std::string term = t.term;
        // Each term is tracked, with or without figures, from 30 days ago, which is well before
        // the oldest rank.
        sql += "INSERT INTO tracked VALUES ('6700000001','us','" + term + "','{day:-30}','manual');";
        // A 0 leaves the row out instead of storing a zero, so readers meet a missing value here
        // and for both ranks below.
        if (t.pop) sql += "INSERT INTO console_pop VALUES ('{day:-2}','us','" + term + "'," + std::to_string(t.pop) + ",'console');";
        if (t.rank) sql += "INSERT INTO ranks VALUES ('{day:0}','6700000001','us','" + term + "'," + std::to_string(t.rank) + ",100);";
        if (t.rank7d) sql += "INSERT INTO ranks VALUES ('{day:-7}','6700000001','us','" + term + "'," + std::to_string(t.rank7d) + ",100);";
    }
    return sql;
}

}  // namespace JournalListing
