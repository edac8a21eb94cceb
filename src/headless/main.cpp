#include <string>
#include <vector>

#include "engine/EngineDatabase.h"
#include "headless/Entry.h"

int main(int argc, char** argv) {
    // A command reads on one thread, and each tool call's worker keeps its own connection.
    EngineDatabase::connectionsStayOnOneThread();
    EngineDatabase::pageCacheGrowsOnDemand();
    std::vector<std::string> arguments(argv, argv + argc);
    return Entry::main(arguments);
}
