/*
 * Checks a wrapping row layout by giving it children of known sizes and comparing the exact
 * rectangles, heights and size hint it works out.
 */
#include "boards/listing/widgets/FlowRow.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "ui/KitTestApp.h"

namespace {

class Fixed : public QWidget {
public:
    Fixed(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

TEST(FlowRow, LaysChildrenOutAtTheirIdealSizesAndWraps) {
    KitTestApp::ensure();
    QWidget host;
    auto* flow = new FlowRow(4, &host);
    std::vector<QWidget*> children;
    for (QSize size : {QSize(48, 10), QSize(48, 12), QSize(49, 10), QSize(150, 8)}) {
        children.push_back(new Fixed(size, &host));
        flow->addWidget(children.back());
    }
    auto* hidden = new Fixed({30, 30}, &host);
    flow->addWidget(hidden);
    // The host is never shown, so mere invisibility cannot be what leaves a child out; the
    // explicit hide is. If counted, this child would add a row of 4 + 30.
    hidden->hide();
    // With a gap of 4, two children of 48 fill the width of 100 exactly and still share a row; the
    // third starts the next one.
    EXPECT_EQ(flow->heightForWidth(100), 12 + 4 + 10 + 4 + 8);
    flow->setGeometry(QRect(0, 0, 100, 200));
    EXPECT_EQ(children[0]->geometry(), QRect(0, 0, 48, 10));
    EXPECT_EQ(children[1]->geometry(), QRect(52, 0, 48, 12));
    EXPECT_EQ(children[2]->geometry(), QRect(0, 16, 49, 10));
    EXPECT_EQ(children[3]->geometry(), QRect(0, 30, 150, 8)) << "an overwide child sits alone and overflows";
    // At a width of 600 the four children need 48 + 48 + 49 + 150 + 3 × 4 = 307, so they form one
    // row as high as the tallest.
    EXPECT_EQ(flow->sizeHint(), QSize(600, 12));
}

}  // namespace
