// The engine command "import-astro" [SOURCE] [--db PATH]: picks the source and
// the target database, then runs the import, telling each step to the
// progress report of the thread that runs it.

#include <algorithm>
#include <memory>

#include "base/Folders.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineProgress.h"
#include "import/AstroImport.h"

namespace AstroImport {

Engine::Reply command(const Engine::Command& list, EngineDatabase* database) {
    std::optional<Path> source;
    for (std::size_t i = 1; i < list.size() && !source; ++i)
        if (list[i].rfind("--", 0) != 0 && list[i - 1] != "--db") source = Path(list[i]);
    if (!source) source = locate(Folders::home(), Folders::dataHome());
    // "this computer": the program runs on a Linux desktop, not a Mac.
    if (!source)
        throw Engine::Failure("Astro's database wasn't found on this computer. Pass the path to Astro's Model.sqlite.");

    Path target = EngineDatabase::defaultURL();
    if (auto it = std::find(list.begin(), list.end(), "--db"); it != list.end()) {
        if (it + 1 == list.end()) throw Engine::Failure("IndexError: list index out of range");
        target = *(it + 1);
    }
    std::unique_ptr<EngineDatabase> own;
    if (!database) {
        own = std::make_unique<EngineDatabase>(target);
        database = own.get();
    }
    Path work = target.parent_path().empty() ? Path(".") : target.parent_path();
    auto step = [&progress = Engine::ProgressReport::current()](const std::string& text) {
        if (progress) progress(text, 0, 0);
    };
    return run(*source, *database, work, work / "icons", step).object();
}

}  // namespace AstroImport
