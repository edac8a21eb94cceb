/*
 * Hooks the Astro import sheet into the snapshot renderer: for each request the registered builder
 * sets the shared importer's source and phase through prepare(), then hands back a new sheet drawn
 * over that importer.
 */
#include "import/widgets/AstroSnapshot.h"

#include "base/Folders.h"
#include "import/widgets/AstroImportSheet.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/kit/UiContext.h"

namespace AstroSnapshot {

void prepare(AstroImporter& importer, const std::string& slug, const std::optional<AstroImporter::Path>& located) {
    importer.setSource(located);
    if (slug == "running")
        importer.setPhase(AstroImporter::Phase::running("Importing rank history…"));
    else if (slug == "failed")
        importer.setPhase(AstroImporter::Phase::failed(
            "That file isn't an Astro database: it has no apps and keywords in Astro's format."));
    else
        importer.setPhase(AstroImporter::Phase::ready());
}

void install() {
    Snapshot::registerBuilder("Astro", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        AstroImporter& importer = AstroImporter::shared();
        prepare(importer, request.job.slug, AstroImport::locate(Folders::home(), Folders::dataHome()));
        // The sheet keeps a reference to the importer, so the importer must outlive it. Dismiss
        // does nothing, because no dialog surrounds the sheet here.
        auto sheet = std::make_unique<AstroImportSheet>(importer, [] {});
        UiContext::set(sheet.get(), request.context);
        sheet->setAutoFillBackground(true);
        return sheet;
    });
}

}  // namespace AstroSnapshot
