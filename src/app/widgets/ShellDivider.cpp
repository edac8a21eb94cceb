/*
 * Builds a flat QFrame line coloured by the palette's Mid role.
 */
#include "app/widgets/ShellDivider.h"

QFrame* shellDivider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
