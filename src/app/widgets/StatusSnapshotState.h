#pragma once
// The snapshot renderer's named states of the window's status pieces:
// "Popularity button" (compact, full), "Popularity popover" (signed-in,
// signed-out, checking) and "Catch-up status" (ranks, done, failed), each
// drawn from fixed values so the pictures never depend on this computer.

namespace StatusSnapshotState {

// Gives the renderer the three builders.
void install();

}  // namespace StatusSnapshotState
