#pragma once
// The short form of an App Store app name.

#include <string>

// The brand part of an App Store app name: before ":", "|", "–", "—", "・" and " - ".
std::string shortName(const std::string& name);
