#pragma once
// The snapshot renderer's named state "Dialog": the window's alerts drawn on
// their own, slug remove, error, about, move, sign-out or updates, with the
// texts the window gives them.

namespace DialogSnapshotState {

// Gives the renderer its "Dialog" builder.
void install();

}  // namespace DialogSnapshotState
