#pragma once
// A rounded box edged with a faint line, whose first child may be a header
// band drawn on a faint fill inside the same rounded shape.

#include <QWidget>

class OutlineBox : public QWidget {
    Q_OBJECT
public:
    explicit OutlineBox(QWidget* parent = nullptr);
    // The widget whose band gets the header fill.
    void setHeader(QWidget* header) { header_ = header; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* header_ = nullptr;
};
