#pragma once
// The keywords screen's width rules: page margins, when the find-keywords
// inspector opens by default, when it docks beside the content or floats
// over it, and the width left to the table.

namespace KeywordsLayout {

inline constexpr double kPanel = 320;  // the docked panel, plus a 1-point divider
inline constexpr double kDivider = 1;

// 22 points on each side from 800 points, else 16.
double margin(double boardWidth);
// Open without a choice of the user's from 1300 points.
bool openByDefault(double boardWidth);
// An open inspector docks from 1000 points and floats below.
bool docks(double boardWidth);
// The main column: the board less the docked panel and divider, else all of it.
double mainWidth(double boardWidth, bool open);
// The floating panel: 320 points, or the board less 48 when that is smaller.
double floatingWidth(double boardWidth);
// The board less both page margins and, when docked, the panel and divider.
double tableWidth(double boardWidth, bool open);

}  // namespace KeywordsLayout
