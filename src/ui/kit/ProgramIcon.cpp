#include "ui/kit/ProgramIcon.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/BrandIcon.h"
#include "ui/kit/Theme.h"

QImage programIconImage(int pixels) {
    pixels = std::max(pixels, 1);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile leaves a small margin, as desktop icon themes do, so that it
    // reads at the same weight as its neighbours in a launcher.
    double side = pixels;
    QRectF tile(side * 0.06, side * 0.06, side * 0.88, side * 0.88);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, tile.width() * 0.22, tile.width() * 0.22);
    painter.fillPath(rounded, Theme::brandGradient(tile));
    QRectF mark = tile.adjusted(tile.width() * 0.18, tile.height() * 0.18, -tile.width() * 0.18, -tile.height() * 0.18);
    paintBrandIcon(painter, mark, BrandIcon::tabKeywords, BrandIconStyle::templateStyle, Theme::of(Appearance::light),
                   QColor(Qt::white));
    return image;
}

QIcon programIcon() {
    QIcon icon;
    for (int pixels : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(programIconImage(pixels)));
    return icon;
}
