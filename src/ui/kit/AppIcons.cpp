/*
 * Keeps a process-wide table of app rows and turns a key into the picture drawn for that app. A
 * face is resolved from the registered row: the icon file on disk first, else an address to
 * download, with a letter and tile colour filled in as the fallback. The widget resolves its face
 * again at each paint, so rows registered later show up at the next repaint, and it downloads on a
 * worker thread when shown. The table and the image cache have no lock, so their users must stay
 * on one thread; the download task itself uses neither.
 */
#include "ui/kit/AppIcons.h"

#include <cmath>
#include <map>
#include <memory>

#include <QCache>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/kit/RemoteImage.h"

namespace {

std::map<std::string, AppRow>& rows() {
    static std::map<std::string, AppRow> map;
    return map;
}

// Each image is inserted at the default cost of 1, so the limit counts images, not bytes. The
// cache owns them and drops the least recently used first.
QCache<QString, QImage>& images() {
    static QCache<QString, QImage> cache(AppIcons::kCacheLimit);
    return cache;
}

}  // namespace

std::string appLabel(const AppRow& row) { return row.label(); }

namespace {

// Apps that stand in a colour of their own, by app id, as 0xRRGGBB. No app
// has one yet, so every app shares the system grey and the views that draw
// apps side by side keep them apart by gaps.
const std::map<std::string, QRgb>& appTints() {
    static const std::map<std::string, QRgb> table;
    return table;
}

}  // namespace

AppTint appColor(const std::string& id) {
    const auto& table = appTints();
    if (auto it = table.find(id); it != table.end()) return {QColor::fromRgb(it->second), true};
    return {QColor(0x8E, 0x8E, 0x93), false};
}

namespace AppIcons {

// Ids and aliases overwrite whatever holds their key, while a slug takes only a free key, so a
// slug cannot displace another app's id. Rows are added or replaced here, never removed.
void registerRows(const std::vector<AppRow>& list) {
    auto& map = rows();
    for (const AppRow& row : list) {
        map[row.id] = row;
        map.try_emplace(row.slug, row);
        if (row.aliases)
            for (const std::string& alias : *row.aliases) map[alias] = row;
    }
}

std::optional<AppRow> row(const std::string& key) {
    auto& map = rows();
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    // Hands out a copy, so a later registration does not change a row the caller still holds.
    return it->second;
}

std::optional<QImage> image(const std::string& key) {
    auto found = row(key);
    // Only an absolute path names a file; a web address is left to appIconFace.
    if (!found || !found->icon || found->icon->rfind("/", 0) != 0) return std::nullopt;
    QString path = QString::fromStdString(*found->icon);
    // The cache goes by path, so a file replaced under the same path shows up only after the old
    // image has left the cache.
    if (QImage* cached = images().object(path)) return *cached;
    QFileInfo info(path);
    // The type and size are checked before decoding, so an oversized file is never loaded into
    // memory.
    if (!info.isFile() || info.size() > kMaxFileBytes) return std::nullopt;
    QImage loaded(path);
    if (loaded.isNull()) return std::nullopt;
    // The cache takes ownership of this copy. QImage shares its pixels between copies, so the
    // picture itself is not duplicated.
    images().insert(path, new QImage(loaded));
    return loaded;
}

}  // namespace AppIcons

std::string appName(const std::string& id, const std::optional<std::string>& storeName) {
    if (auto own = AppIcons::row(id); own && !own->name.empty()) return own->name;
    if (storeName && !storeName->empty() && *storeName != id) return *storeName;
    return id;
}

namespace {

// The first grapheme, so an accent or a joined mark stays with its letter.
QString initialOf(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Empty text has no next boundary and gives -1, which becomes a length of zero and an empty
    // initial.
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 0).toUpper();
}

void setTile(AppIconFace& face, const AppTint& tint) {
    face.tile = tint.color;
    // Only the shared grey is thinned; an app's own colour stays opaque.
    if (!tint.own) face.tile.setAlphaF(0.35);
}

// Relative luminance from 0 for black to 1 for white. The channels must be made linear before they
// are weighted.
double luminance(const QColor& colour) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

AppIconFace appIconFace(const std::string& key) {
    AppIconFace face;
    auto found = AppIcons::row(key);
    face.image = AppIcons::image(key);
    if (!face.image && found && found->icon && found->icon->rfind("http", 0) == 0) {
        QUrl url(QString::fromStdString(*found->icon), QUrl::StrictMode);
        if (url.isValid()) face.remote = *found->icon;
    }
    face.letter = initialOf(QString::fromStdString(found ? appLabel(*found) : key));
    // The key may be a slug or an alias, whereas tints are listed by id, so the row's id is used
    // when there is one.
    setTile(face, appColor(found ? found->id : key));
    face.help = QString::fromStdString(found ? found->name : key);
    return face;
}

AppIconFace letteredFace(const QString& name) {
    AppIconFace face;
    face.letter = initialOf(name.trimmed());
    setTile(face, appColor({}));
    face.help = name;
    return face;
}

// The tile is first flattened onto the ground, since its alpha decides how light it looks. The
// shared grey at 35 % over white has a luminance near 0.68, giving white ink a contrast of about
// 1.4 and dark ink about 7.9, so dark wins. Over black, white wins with about 12.9.
QColor letterInk(const QColor& tile, const QColor& ground) {
    const double a = tile.alphaF();
    const QColor flat = QColor::fromRgbF(float(tile.redF() * a + ground.redF() * (1 - a)),
                                         float(tile.greenF() * a + ground.greenF() * (1 - a)),
                                         float(tile.blueF() * a + ground.blueF() * (1 - a)));
    const QColor dark(0x3A, 0x3A, 0x3C);
    const double l = luminance(flat);
    const double onWhite = 1.05 / (l + 0.05), onDark = (l + 0.05) / (luminance(dark) + 0.05);
    return onWhite >= onDark ? QColor(Qt::white) : dark;
}

void paintAppIcon(QPainter& painter, const QRectF& square, const AppIconFace& face, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double radius = 0.225 * square.width();
    QPainterPath clip;
    clip.addRoundedRect(square, radius, radius);
    painter.setClipPath(clip);
    if (face.image) {
        painter.drawImage(square, *face.image);
    } else {
        painter.fillRect(square, face.tile);
        painter.setPen(letterInk(face.tile, theme.windowBackground));
        painter.setFont(Theme::font(square.width() / 2, QFont::Bold));
        painter.drawText(square, Qt::AlignCenter, face.letter);
    }
    // The outline is centred on the clip's edge, so with the clip still on, its outer half would
    // be cut away.
    painter.setClipping(false);
    QColor outline = theme.primary;
    outline.setAlphaF(0.12);
    painter.setPen(QPen(outline, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square, radius, radius);
    painter.restore();
}

AppIcon::AppIcon(std::string key, double size, QWidget* parent) : QWidget(parent), key_(std::move(key)), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tool tips can be read as rich text; escaping shows a name containing "<" as it is written.
    setToolTip(appIconFace(key_).help.toHtmlEscaped());
}

QSize AppIcon::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void AppIcon::showEvent(QShowEvent*) {
    // Snapshots fetch nothing from outside; a failed download leaves the tile
    // and is tried again by the next icon view.
    AppIconFace face = appIconFace(key_);
    if (fetching_ || downloaded_ || !face.remote || UiContext::of(this).snapshot) return;
    fetching_ = true;
    std::string url = *face.remote;
    // The task captures only the address, not the widget, so the icon may be destroyed while the
    // download runs.
    auto future = QtConcurrent::run([url]() -> std::optional<QImage> {
        try {
            return RemoteImage::fetch(url);
        } catch (...) {
            // The tile is the failure's report: reading the result on the GUI thread must not rethrow.
            return std::nullopt;
        }
    });
    // As a child of the icon, the watcher dies with it, and the handler cannot then run on a
    // deleted widget. It is connected before it gets the future, so an early finish is not missed.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Cleared after a failure too, which lets a later show of this icon try again.
        fetching_ = false;
        downloaded_ = watcher->future().result();
        update();
    });
    watcher->setFuture(future);
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppIconFace face = appIconFace(key_);
    // An image on disk takes precedence over the downloaded one.
    if (!face.image && downloaded_) face.image = downloaded_;
    QRectF square(0, 0, size_, size_);
    paintAppIcon(painter, square, face, Theme::of(this));
}
