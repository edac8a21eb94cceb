#pragma once
// Text and ink shared by the all-countries board and the new-country sheet.

#include <algorithm>
#include <cstdint>
#include <string>

#include <QColor>
#include <QLocale>
#include <QString>

#include "base/Countries.h"
#include "ui/kit/Theme.h"

namespace CountriesText {

inline QString nameOf(const std::string& code) { return QString::fromStdString(Countries::name(code)); }
// A count grouped in the user's locale.
inline QString grouped(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }
// The secondary ink at an opacity of its own.
inline QColor shade(const Theme& theme, double opacity) {
    return faded(theme.secondary, opacity / std::max(0.01, double(theme.secondary.alphaF())));
}

}  // namespace CountriesText
