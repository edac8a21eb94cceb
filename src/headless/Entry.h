#pragma once
// The process entry: picks exactly one mode from the command line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Entry {

using Task = std::function<int()>;

// The headless task that the arguments ask for, or none; it only chooses.
std::optional<Task> headless(const std::vector<std::string>& arguments);
int main(const std::vector<std::string>& arguments);

}  // namespace Entry
