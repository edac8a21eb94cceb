#pragma once
// A country's flag as text.

#include <string>

// The pair of regional indicators of a two-letter country code.
std::string flag(const std::string& code);
