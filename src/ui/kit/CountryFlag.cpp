/*
 * Shifts each upper-cased letter by a fixed offset into the regional indicators: "de" becomes
 * U+1F1E9 U+1F1EA.
 */
#include "ui/kit/CountryFlag.h"

#include <QString>

std::string flag(const std::string& code) {
    std::u32string out;
    for (char32_t scalar : QString::fromStdString(code).toUpper().toStdU32String()) {
        char32_t shifted = scalar + 0x1F1A5;
        if (shifted < 0x110000) out.push_back(shifted);
    }
    return QString::fromStdU32String(out).toStdString();
}
