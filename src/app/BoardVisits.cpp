/*
 * Remembers the last four distinct sections visited: from A B C D, visiting B gives A C D B and
 * drops nothing, while visiting E drops A.
 */
#include "app/BoardVisits.h"

#include <algorithm>

std::optional<Section> BoardVisits::visit(Section current) {
    std::erase(visited_, current);
    visited_.push_back(current);
    std::optional<Section> dropped;
    while (visited_.size() > kKept) {
        dropped = visited_.front();
        visited_.erase(visited_.begin());
    }
    return dropped;
}

bool BoardVisits::keeps(Section section) const {
    return std::find(visited_.begin(), visited_.end(), section) != visited_.end();
}
