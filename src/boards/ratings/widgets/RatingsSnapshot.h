#pragma once
// Registers the Ratings board's builder with the snapshot renderer.

namespace RatingsSnapshot {
void install();
}
