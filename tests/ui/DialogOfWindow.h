#pragma once
// Checks that a sheet or a secondary window is a dialog of the window that
// opened it, as the desktop shows one: held over its owner, with a title and
// exactly one close control, and no minimise or maximise buttons.

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

namespace DialogOfWindow {

// `ownClose`: the sheet draws its own close button, so the frame has none.
inline void expect(QWidget* sheet, const QWidget* owner, bool ownClose) {
    ASSERT_NE(sheet->windowHandle(), nullptr) << "shown first";
    const Qt::WindowFlags flags = sheet->windowFlags();
    EXPECT_EQ(sheet->windowType(), Qt::Dialog);
    // Without it the desktop picks the buttons itself, minimise and maximise among them.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), !ownClose);
    EXPECT_EQ(sheet->windowHandle()->transientParent(), owner->window()->windowHandle());
}

}  // namespace DialogOfWindow
