#pragma once
// The records of one snapshot request: which screen, into which file, at
// which size and appearance, and how long the capture waits for stillness.

#include <optional>
#include <string>

namespace Snapshot {

enum class Appearance { light, dark };

// "light" is light; every other text, "Light" and "" included, is dark.
inline Appearance appearanceFrom(const std::string& text) {
    return text == "light" ? Appearance::light : Appearance::dark;
}
inline const char* appearanceText(Appearance appearance) {
    return appearance == Appearance::light ? "light" : "dark";
}

// Seconds: the wait before the first capture, and the wait after which the
// latest capture is final even if the screen still changes.
struct Settle {
    double min = 0;
    double max = 0;
    bool operator==(const Settle&) const = default;
};

struct Job {
    std::string section;
    std::string slug;
    std::string out;
    double width = 1400;
    std::optional<double> height;
    Appearance appearance = Appearance::dark;
    std::optional<double> wait;
};

// The whole text read as a decimal floating-point number, or none.
std::optional<double> number(const std::string& text);

}  // namespace Snapshot
