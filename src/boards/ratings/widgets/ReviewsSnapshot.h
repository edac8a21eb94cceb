#pragma once
// The "Reviews" picture of the snapshot renderer: the board over the reviews feed.

namespace ReviewsSnapshot {
void install();
}
