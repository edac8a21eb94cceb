#pragma once
// A one-pixel line between chrome pieces.

#include <QFrame>

// `shape`: QFrame::HLine or QFrame::VLine.
QFrame* shellDivider(QFrame::Shape shape, QWidget* parent);
