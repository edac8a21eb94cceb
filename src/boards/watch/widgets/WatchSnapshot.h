#pragma once
// The Watch board's pictures: "Watch" (the board app's report in the US
// store) and "Watch state" (any app id, optionally a country, with its
// rival icons).

namespace WatchSnapshot {
void install();
}
