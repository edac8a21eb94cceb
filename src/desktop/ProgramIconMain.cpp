// Writes the program's icon as PNG files for the desktop's icon theme at
// build time: ostralyn-program-icon <folder> <pixels>...; each size goes to
// <folder>/<pixels>x<pixels>/apps/ostralyn.png.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>
#include <QString>

#include "ui/kit/ProgramIcon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <pixels>...\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        int pixels = std::atoi(argv[i]);
        if (pixels < 1) {
            std::fprintf(stderr, "not a size: %s\n", argv[i]);
            return 2;
        }
        std::string size = std::to_string(pixels);
        auto target = folder / (size + "x" + size) / "apps";
        std::filesystem::create_directories(target);
        auto file = target / "ostralyn.png";
        if (!programIconImage(pixels).save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
