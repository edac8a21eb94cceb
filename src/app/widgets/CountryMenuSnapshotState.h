#pragma once
// The snapshot renderer's "Countries": the country menu of an added app as
// it opens for the app's tracked countries, with "us" as the window's country.

namespace CountryMenuSnapshotState {

// Gives the renderer its "Countries" builder.
void install();

}  // namespace CountryMenuSnapshotState
