#include "app/HelpCommands.h"

namespace HelpCommands {

void perform(AppCommands::Link link, std::optional<int> appCount, const Deps& deps) {
    using Link = AppCommands::Link;
    switch (link) {
        case Link::help: return deps.open(ShellLinks::help());
        case Link::releaseNotes: return deps.open(ShellLinks::releaseNotes());
        case Link::privacy: return deps.open(ShellLinks::privacy());
        case Link::terms: return deps.open(ShellLinks::terms());
        case Link::feedback:
            // Without a link the item does nothing.
            if (std::optional<std::string> mail = ShellLinks::feedbackURL(appCount, deps.about)) deps.open(*mail);
            return;
        case Link::diagnostics: return deps.copy(ShellLinks::diagnostics(deps.report(appCount)));
    }
}

}  // namespace HelpCommands
