#pragma once
// The open panel in which the user picks Astro's database: one file or one
// folder (the importer finds the database inside a folder), hidden files
// shown, its title, message, prompt and starting folder from the importer.

#include <optional>

#include <QFileDialog>

#include "import/AstroImporter.h"

class AstroChooser : public QFileDialog {
public:
    explicit AstroChooser(const AstroImporter::ChooserRequest& request, QWidget* parent = nullptr);

    // What the user confirmed; none before a confirmation.
    std::optional<AstroImporter::Path> chosen() const { return chosen_; }

    // Shows the panel modally over the active window; the importer's chooser.
    static std::optional<AstroImporter::Path> run(const AstroImporter::ChooserRequest& request);

    void accept() override;

private:
    std::optional<AstroImporter::Path> chosen_;
};
