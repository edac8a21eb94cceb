#pragma once
// The snapshot renderer's "Astro" section: the import sheet over the shared
// importer, set to the phase that the slug names ("running", "failed",
// anything else ready) with the source found under the home folder.

#include <optional>
#include <string>

#include "import/AstroImporter.h"

namespace AstroSnapshot {

// Sets both the source and the phase anew, so one job's state never shows in the next.
void prepare(AstroImporter& importer, const std::string& slug, const std::optional<AstroImporter::Path>& located);

void install();

}  // namespace AstroSnapshot
