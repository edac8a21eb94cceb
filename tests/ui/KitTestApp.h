#pragma once
// The off-screen application that widget tests draw in, created once, with
// the locale and the kit's font pinned.

#include <cstdlib>

#include <QApplication>
#include <QLocale>

#include "ui/kit/Theme.h"

namespace KitTestApp {

inline QApplication& ensure() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "kit-tests";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);  // kept until exit
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QApplication::setFont(Theme::asBody());
        return created;
    }();
    return *application;
}

}  // namespace KitTestApp
