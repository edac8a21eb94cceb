#pragma once
// The Discover board in the snapshot renderer: "Discover" (the live board
// of the board app, before anything is typed) and "Discover state" (a
// sample preset named by the slug).

namespace DiscoverSnapshot {
void install();
}
