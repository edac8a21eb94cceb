#include "app/HelpCommands.h"

namespace HelpCommands {

namespace {

// The page's address stays in the sentence, so the user can copy it.
void openPage(const std::string& address, const Deps& deps) {
    deps.open(address, "No web browser could open " + address + ".");
}

}  // namespace

void perform(AppCommands::Link link, std::optional<int> appCount, const Deps& deps) {
    using Link = AppCommands::Link;
    switch (link) {
        case Link::help: return openPage(ShellLinks::help(), deps);
        case Link::releaseNotes: return openPage(ShellLinks::releaseNotes(), deps);
        case Link::privacy: return openPage(ShellLinks::privacy(), deps);
        case Link::terms: return openPage(ShellLinks::terms(), deps);
        case Link::feedback:
            // Without a link the item does nothing.
            if (std::optional<std::string> mail = ShellLinks::feedbackURL(appCount, deps.about))
                deps.open(*mail, "No mail program could start the message. Write to " + ShellLinks::supportAddress() +
                                     ".");
            return;
        case Link::diagnostics: return deps.copy(ShellLinks::diagnostics(deps.report(appCount)));
    }
}

}  // namespace HelpCommands
