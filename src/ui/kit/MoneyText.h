#pragma once
// Dollar amounts as text. QtCore only, so board models word their help texts
// with the same figures the views draw.

#include <optional>

#include <QString>

// "$" and the amount in the current locale; two decimals with `cents`, else
// rounded half away from zero. "–" for none or for a value that is not a
// number; amounts beyond the 64-bit range show its end, never a wrapped value.
QString money(std::optional<double> amount, bool cents);
