/*
 * Filters the list in order, counting an app with no sale state as on sale.
 */
#include "app/ShellShortcuts.h"

namespace ShellShortcuts {

std::vector<AppRow> numbered(const std::vector<AppRow>& apps) {
    std::vector<AppRow> out;
    for (const AppRow& app : apps) {
        if (app.offSale.value_or(false)) continue;
        out.push_back(app);
        if (out.size() == 9) break;
    }
    return out;
}

}  // namespace ShellShortcuts
