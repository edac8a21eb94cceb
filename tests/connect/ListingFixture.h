/*
 * Gives a FakeAppStoreConnect the GET answers from which the listing of one app is put together,
 * and holds the JSON text expected from them. The ids tie the answers together: v1, v2, i1 and i2
 * in the version and app info lists are the path parts under which the localizations are scripted.
 * script() has to run before the listing is asked for. The answers and kReply hold the same data
 * twice, so a change to one needs the matching change to the other.
 */
#pragma once
// App 123 in App Store Connect: a live version 2.0, a prepared 2.1, a
// replaced 3.0, a live and a prepared app info, and their localizations;
// with the listing reply that it must give, written out by hand.

#include <string>

#include "fakes/FakeAppStoreConnect.h"

namespace ListingFixture {

inline void script(Fakes::FakeAppStoreConnect& fake) {
    using F = Fakes::FakeAppStoreConnect;
    using nlohmann::json;
    // The replaced version comes first and the live one last, so picking by position would give
    // the wrong ids. kReply expects v2 as editable and v1 as live.
    fake.script("GET", "/v1/apps/123/appStoreVersions",
                {F::json(F::document({
                    F::resource("appStoreVersions", "v3", {{"versionString", "3.0"}, {"appStoreState", "REPLACED_WITH_NEW_VERSION"}}),
                    F::resource("appStoreVersions", "v2", {{"versionString", "2.1"}, {"appStoreState", "PREPARE_FOR_SUBMISSION"}}),
                    F::resource("appStoreVersions", "v1", {{"versionString", "2.0"}, {"appStoreState", "READY_FOR_SALE"}}),
                }))});
    // The live info says READY_FOR_DISTRIBUTION where the live version says READY_FOR_SALE.
    fake.script("GET", "/v1/apps/123/appInfos",
                {F::json(F::document({
                    F::resource("appInfos", "i2", {{"appStoreState", "PREPARE_FOR_SUBMISSION"}}),
                    F::resource("appInfos", "i1", {{"appStoreState", "READY_FOR_DISTRIBUTION"}}),
                }))});
    // il-x has no locale, and kReply has no row for it.
    fake.script("GET", "/v1/appInfos/i1/appInfoLocalizations",
                {F::json(F::document({
                    F::resource("appInfoLocalizations", "il-en", {{"locale", "en-US"}, {"name", "Pace"}, {"subtitle", "Run tracker"}}),
                    F::resource("appInfoLocalizations", "il-de", {{"locale", "de-DE"}, {"name", "Pace"}, {"subtitle", "Lauf"}}),
                    F::resource("appInfoLocalizations", "il-x", {{"name", "no locale"}}),
                }))});
    // The en-US name equals the live one, so its draft_name is null, while the changed subtitle
    // gives "Run coach". fr-FR exists only here, so its live fields are null.
    fake.script("GET", "/v1/appInfos/i2/appInfoLocalizations",
                {F::json(F::document({
                    F::resource("appInfoLocalizations", "ie-en", {{"locale", "en-US"}, {"name", "Pace"}, {"subtitle", "Run coach"}}),
                    F::resource("appInfoLocalizations", "ie-fr", {{"locale", "fr-FR"}, {"name", "Pace FR"}, {"subtitle", "Course"}}),
                }))});
    fake.script("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations",
                {F::json(F::document({
                    F::resource("appStoreVersionLocalizations", "vl-en", {{"locale", "en-US"}, {"keywords", "run,jog"}}),
                    F::resource("appStoreVersionLocalizations", "vl-de", {{"locale", "de-DE"}, {"keywords", "laufen"}}),
                }))});
    fake.script("GET", "/v1/appStoreVersions/v2/appStoreVersionLocalizations",
                {F::json(F::document({
                    F::resource("appStoreVersionLocalizations", "ve-en", {{"locale", "en-US"}, {"keywords", "run,jog,pace"}}),
                    F::resource("appStoreVersionLocalizations", "ve-de", {{"locale", "de-DE"}, {"keywords", "laufen"}}),
                    F::resource("appStoreVersionLocalizations", "ve-gb", {{"locale", "en-GB"}, {"keywords", "run"}}),
                }))});
}

// Compared as text, so order counts: keys are sorted, and so are the rows by locale. A draft field
// is null when the prepared text is absent or equals the live one, as with "laufen" for de-DE.
inline constexpr const char* kReply =
    R"({"editable":{"id":"v2","state":"PREPARE_FOR_SUBMISSION","version":"2.1"},)"
    R"("limits":{"keywords":100,"name":30,"promotionalText":170,"subtitle":30},)"
    R"("live":{"id":"v1","state":"READY_FOR_SALE","version":"2.0"},)"
    R"("locales":[)"
    R"({"draft_keywords":null,"draft_name":null,"draft_subtitle":null,"keywords":"laufen","locale":"de-DE","name":"Pace","subtitle":"Lauf"},)"
    R"({"draft_keywords":"run","draft_name":null,"draft_subtitle":null,"keywords":null,"locale":"en-GB","name":null,"subtitle":null},)"
    R"({"draft_keywords":"run,jog,pace","draft_name":null,"draft_subtitle":"Run coach","keywords":"run,jog","locale":"en-US","name":"Pace","subtitle":"Run tracker"},)"
    R"({"draft_keywords":null,"draft_name":"Pace FR","draft_subtitle":"Course","keywords":null,"locale":"fr-FR","name":null,"subtitle":null}],)"
    R"("ok":true})";

}  // namespace ListingFixture
