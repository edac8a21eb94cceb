#include "ui/kit/MoneyText.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <QLocale>

namespace {

// The rounded amount held in 64 bits: casting a double outside that range is
// undefined, so the ends stand for everything past them.
qlonglong wholeDollars(double amount) {
    double rounded = std::round(amount);
    // 2^63 is exactly representable; every double below it fits.
    constexpr double kLimit = 9223372036854775808.0;
    if (rounded >= kLimit) return std::numeric_limits<qlonglong>::max();
    if (rounded < -kLimit) return std::numeric_limits<qlonglong>::min();
    return static_cast<qlonglong>(rounded);
}

}  // namespace

QString money(std::optional<double> amount, bool cents) {
    if (!amount || std::isnan(*amount)) return QStringLiteral("–");
    QLocale locale;
    if (cents) return "$" + locale.toString(*amount, 'f', 2);
    return "$" + locale.toString(wholeDollars(*amount));
}
