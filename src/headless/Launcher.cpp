// `ostralyn`: finds out which executable runs the mode the arguments ask for
// and becomes it, with the same arguments. The engine command mode and the
// tool server live in `ostralyn-engine`, the windowed application, the
// snapshot renderer and the Apple Ads modes in `ostralyn-desktop`; both sit in
// this executable's own folder. It holds nothing but the C library, linked
// in, so a window's start loads no library before it hands over.

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool lightMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--engine") == 0 || std::strcmp(argv[i], "--mcp") == 0) return true;
    return false;
}

// `name` in this executable's folder; never looked up on PATH, so without
// our own folder it names nothing.
void besideSelf(const char* name, char (&path)[PATH_MAX]) {
    path[0] = '\0';
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash) return;
    slash[1] = '\0';
    if (std::snprintf(path, sizeof path, "%s%s", self, name) >= static_cast<int>(sizeof path)) path[0] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    const bool light = lightMode(argc, argv);
    const char* name = light ? "ostralyn-engine" : "ostralyn-desktop";
    char path[PATH_MAX];
    besideSelf(name, path);
    // The program name stays the user's; the rest of the arguments go as they are.
    ::execv(path, argv);
    const int failure = errno;
    std::fprintf(stderr, "ostralyn: cannot start %s: %s.\n", path, std::strerror(failure));
    if (light)
        std::fputs("The engine command mode and the tool server live in ostralyn-engine, which is installed beside "
                   "ostralyn.\n", stderr);
    else
        std::fputs("The windowed application, the snapshot renderer and the Apple Ads modes live in ostralyn-desktop, "
                   "which is installed beside ostralyn.\n", stderr);
    return 1;
}
