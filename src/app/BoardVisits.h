#pragma once
// Which boards the window keeps alive: the current one and the three left
// most recently, most recent last.

#include <optional>
#include <vector>

#include "shell/Section.h"

class BoardVisits {
public:
    static constexpr std::size_t kKept = 4;

    // Moves `current` to the end and drops the oldest beyond four; returns
    // the section dropped, whose board is then discarded.
    std::optional<Section> visit(Section current);
    const std::vector<Section>& visited() const { return visited_; }
    bool keeps(Section section) const;

private:
    std::vector<Section> visited_;
};
