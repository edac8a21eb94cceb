#pragma once
// App identity: the short label of an app, a process-wide registry that finds
// an app's row by id, slug or alias, and the square app picture (the icon
// file on disk, the store's icon, or a lettered tile while neither is there).

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "feeds/AppRecords.h"
#include "ui/kit/Theme.h"

class QPainter;

// The label of an app in lists and titles.
std::string appLabel(const AppRow& row);

// The colour that stands for an app wherever apps are drawn side by side (the
// lettered tile, rings, the spend stack): the app's own colour when it has
// one, else the system grey, which the lettered tile draws at 35 % opacity.
struct AppTint {
    QColor color;
    bool own = false;
};
AppTint appColor(const std::string& id);

// The name an app goes by on a board: one of the user's own apps by the name
// stored for it, any other app by the name the store gave, and only an app
// without either by its id. `storeName` equal to the id counts as none.
std::string appName(const std::string& id, const std::optional<std::string>& storeName);

namespace AppIcons {

constexpr int kCacheLimit = 400;
// Icon files larger than this are not read.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

void registerRows(const std::vector<AppRow>& rows);
std::optional<AppRow> row(const std::string& key);
// The icon read from disk for the key's app: regular files only, size-capped;
// a file that does not read is not remembered, so it is tried again.
std::optional<QImage> image(const std::string& key);

}  // namespace AppIcons

// What an app picture shows: an image, or the tile's letter and colour.
struct AppIconFace {
    std::optional<QImage> image;
    QString letter;
    QColor tile;
    QString help;
    std::optional<std::string> remote;  // an https address to fetch
};
AppIconFace appIconFace(const std::string& key);
// The lettered tile for an app known only by a name (a search hit): its first
// character, upper-cased, on the grey of an app without a colour of its own.
AppIconFace letteredFace(const QString& name);
// The letter's ink on `tile` laid over `ground`: white on a dark tile, a near
// black on a light one, so the letter reads on the pale grey of light mode.
QColor letterInk(const QColor& tile, const QColor& ground);

void paintAppIcon(QPainter& painter, const QRectF& square, const AppIconFace& face, const Theme& theme);

class AppIcon : public QWidget {
public:
    AppIcon(std::string key, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    std::string key_;
    double size_;
    std::optional<QImage> downloaded_;
    bool fetching_ = false;
};
