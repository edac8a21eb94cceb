#pragma once
// The renderer's "Today" builder (the overview from the producer, with the
// decisions and reviews counters when those feeds answer) and "Today state"
// builder (the board in a state the slug names, from fixed data).

namespace TodaySnapshot {
void install();
}
