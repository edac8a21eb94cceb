#pragma once
// The renderer's "Listing" builder: the listing board of the board app in
// the US store, from the same two replies the live board loads.

namespace ListingSnapshot {
void install();
}
