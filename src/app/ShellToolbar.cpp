/*
 * Turns an app row or a country code into finished toolbar texts.
 */
#include "app/ShellToolbar.h"

#include "base/Countries.h"

ShellTitleFacts ShellTitleFacts::of(const AppRow& app) {
    ShellTitleFacts facts;
    facts.label = app.label();
    // An app row without a sale state counts as on sale, so it gets no spoken suffix.
    facts.offSale = app.offSale.value_or(false);
    facts.accessibility = "App, " + app.name + (facts.offSale ? ", off sale" : "");
    return facts;
}

CountryPillFacts CountryPillFacts::of(const std::string& cc) {
    CountryPillFacts facts;
    facts.name = Countries::name(cc);
    facts.tooltip = "Country: type a name or code";
    facts.accessibility = "Country, " + facts.name;
    facts.hint = "Choose another country";
    return facts;
}
