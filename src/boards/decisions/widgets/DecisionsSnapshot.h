#pragma once
// The renderer's "Decisions" builder: the board over the producer's reply,
// with a reload that does nothing.

namespace DecisionsSnapshot {
void install();
}
