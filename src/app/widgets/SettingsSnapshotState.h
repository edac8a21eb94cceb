#pragma once
// The snapshot renderer's named state "Settings": the settings window on one
// tab, slug TAB[:signed-in|:signed-out] (no flag: the session not checked
// yet). The keep-alive agent is shown on when signed in, else off; the
// renderer never asks the real service manager.

namespace SettingsSnapshotState {

// Gives the renderer its "Settings" builder.
void install();

}  // namespace SettingsSnapshotState
