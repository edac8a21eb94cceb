#pragma once
// The wrapping row as a Qt layout: children at their ideal sizes, side by
// side, wrapping at the right edge; its height follows its width.

#include <vector>

#include <QLayout>

class FlowRow : public QLayout {
public:
    explicit FlowRow(double spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    std::vector<QSizeF> ideals() const;

    std::vector<QLayoutItem*> items_;
    double gap_;
};
