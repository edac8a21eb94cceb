#pragma once
// Rows of the countries feed for the country menu's tests.

#include <optional>
#include <string>

#include "feeds/CountryRecords.h"

namespace AppTest {

inline CountryRow country(const std::string& cc, std::int64_t keywords,
                          std::optional<std::int64_t> top10 = std::nullopt) {
    CountryRow row;
    row.cc = cc;
    row.keywords = keywords;
    row.top10 = top10;
    return row;
}

}  // namespace AppTest
