#pragma once
// A list of texts without its repeats.

#include <string>
#include <vector>

namespace Engine {

// The texts in their first order, each once; texts that are canonically
// equivalent (composed or decomposed accents) count as one.
std::vector<std::string> unique(const std::vector<std::string>& list);

}  // namespace Engine
