#pragma once
// The renderer's "Apple Ads" builder: the board app's ads reply drawn by the
// board's content view, with no country chosen.

namespace AdsSnapshot {
void install();
}
