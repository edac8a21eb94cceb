#pragma once
// What the toolbar's leading items and trailing group show, decided without a
// display: when the tools shrink to icons, and the texts of the app title and
// the country pill (visible, help and spoken).

#include <string>

#include "feeds/AppRecords.h"

// The width of the window's detail column as the root view measures it.
struct ShellToolbarLayout {
    double width = 0;

    // Below 760 points the tools show their icons alone (760 is not compact).
    bool compact() const { return width < 760; }
    bool operator==(const ShellToolbarLayout&) const = default;
};

// The app title: the short label, an "off sale" tag, and the spoken label
// with the full name.
struct ShellTitleFacts {
    std::string label;
    bool offSale = false;
    std::string accessibility;

    static ShellTitleFacts of(const AppRow& app);
};

// The country pill's texts for a lower-case code.
struct CountryPillFacts {
    std::string name;  // English name, or the upper-cased code when it has none
    std::string tooltip;
    std::string accessibility;
    std::string hint;

    static CountryPillFacts of(const std::string& cc);
};
