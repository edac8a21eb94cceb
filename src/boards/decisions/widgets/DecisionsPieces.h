#pragma once
// The drawn pieces of the decisions board: kind chips, app and proposer
// marks, prediction chips, the cells of a table row, the four head tiles,
// the navigation column and the decided list. Pure paint functions over the
// inbox's values, shared by the widgets and the tests.

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "boards/decisions/DecisionsInbox.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/Theme.h"

class QPainter;

namespace DecisionsPieces {

struct KindStyle {
    QString name;
    QColor bg, fg;
};
KindStyle kindStyle(const std::string& kind, const Theme& theme);
QColor appTint(const std::string& slug, const Theme& theme);
QColor filterColour(DecisionsFilter filter, const Theme& theme);

QFont caption();
QFont caption2();
QFont callout();

// Width of a chip drawn by the functions below.
double kindChipWidth(const std::string& kind);
void paintKindChip(QPainter& painter, QPointF leftCentre, const std::string& kind, const Theme& theme);
void paintAppMark(QPainter& painter, const QRectF& square, const std::string& slug, const Theme& theme);
void paintWhoMark(QPainter& painter, const QRectF& square, const std::optional<std::string>& from, const Theme& theme);
// The chip of a predicted call, or "no precedent".
QString predChipText(const std::optional<Prediction>& prediction);
double predChipWidth(const std::optional<Prediction>& prediction);
void paintPredChip(QPainter& painter, QPointF leftCentre, const std::optional<Prediction>& prediction,
                   const Theme& theme);
// The small visual of a row: rank move, popularity, stars, storefront, columns.
double paintVisual(QPainter& painter, QPointF leftCentre, const DecisionItem& item, const Theme& theme);

// Table geometry shared by the header and the rows. The "You'll likely"
// column stands only where the title keeps kTitleRoom beside it.
constexpr double kRowHeight = 46, kHeaderHeight = 26, kTitleRoom = 220;
struct Columns {
    double kind, decision, stake, prediction, age;  // left edges
    double decisionWidth;
    bool predicted;
};
Columns columns(double width, WidthClass wc);
void paintTableHeader(QPainter& painter, const QRectF& rect, WidthClass wc, const Theme& theme);
void paintRow(QPainter& painter, const QRectF& rect, const DecisionItem& item, std::int64_t maxAge, bool current,
              WidthClass wc, const Theme& theme);
// The help text of the hovered part of a row, empty over the rest.
QString rowHelp(const QRectF& rect, QPointF at, const DecisionItem& item, WidthClass wc);

enum class Tile { waiting, older, predicted, measured };
QString tileTip(Tile tile);
void paintTile(QPainter& painter, const QRectF& rect, Tile tile, const DecisionsInbox& inbox, const Theme& theme);

// The navigation column: its rows from the top, what a click at `y` chooses.
struct NavHit {
    std::optional<DecisionsFilter> filter;
    std::optional<std::string> source;
};
double navHeight(const DecisionsInbox& inbox);
void paintNav(QPainter& painter, const QRectF& rect, const DecisionsInbox& inbox, const Theme& theme);
NavHit navHit(const DecisionsInbox& inbox, double y);
// The column's rows as the keys walk them, the filters and then the
// proposers: how many, the chosen one, what one chooses and where it lies.
std::size_t navCount(const DecisionsInbox& inbox);
std::size_t navChosen(const DecisionsInbox& inbox);
NavHit navEntry(const DecisionsInbox& inbox, std::size_t index);
QRectF navRowRect(const QRectF& rect, std::size_t index);

double decidedListHeight(std::size_t rows);
void paintDecidedList(QPainter& painter, const QRectF& rect, const std::vector<DecidedRow>& rows,
                      const Theme& theme);

}  // namespace DecisionsPieces
