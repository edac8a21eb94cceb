#include <string>
#include <vector>

#include "headless/Entry.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    return Entry::main(arguments);
}
