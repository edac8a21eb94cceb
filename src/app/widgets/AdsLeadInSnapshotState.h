#pragma once
// The snapshot renderer's "Ads lead-in": the explainer before the Apple Ads
// sign-in, with a sign-in button that does nothing. It reads the sign-up host
// from the preferences and never makes the ads console.

namespace AdsLeadInSnapshotState {

// Gives the renderer its "Ads lead-in" builder.
void install();

}  // namespace AdsLeadInSnapshotState
