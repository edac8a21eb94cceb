#pragma once
// Text and ink shared by the all-countries board and the new-country sheet.

#include <algorithm>

#include <QColor>

#include "boards/apps/CountriesRules.h"
#include "ui/kit/Theme.h"

namespace CountriesText {

using AllCountries::grouped;
using AllCountries::nameOf;

// The secondary ink at an opacity of its own.
inline QColor shade(const Theme& theme, double opacity) {
    return faded(theme.secondary, opacity / std::max(0.01, double(theme.secondary.alphaF())));
}

}  // namespace CountriesText
