#pragma once
// The snapshot builders of the all-countries board and the new-country sheet.

namespace CountriesSnapshot {

void install();

}  // namespace CountriesSnapshot
