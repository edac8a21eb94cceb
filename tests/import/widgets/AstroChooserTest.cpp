/*
 * Checks the file dialog in which the user points to Astro's database, without anyone clicking in
 * it. The fixture builds a folder with a database file, a hidden file and a subfolder, and sends
 * the dialog's saved history to a temporary place. The tests then build a chooser from one request
 * and read its settings back, or select a path and accept it in code.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "import/widgets/AstroChooser.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

namespace fs = std::filesystem;

class AstroChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        // The file dialog keeps its history in the configuration folder.
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) config_ = config;
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        fs::create_directories(folder / "Astro");
        std::ofstream(folder / "Model.sqlite") << "x";
        std::ofstream(folder / ".hidden") << "x";
    }

    void TearDown() override {
        // An unset variable is kept apart from an empty one: config_ holds a value only if getenv
        // found one, and otherwise the variable is removed again.
        if (config_) setenv("XDG_CONFIG_HOME", config_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

    AstroImporter::ChooserRequest request() const {
        return {"Choose Astro's database", "Pick Model.sqlite in Astro's folder.", "Choose", folder};
    }

    TestKit::TempDir home;
    fs::path folder = home / "Containers";
    std::optional<std::string> config_;
};

TEST_F(AstroChooserTest, TheDialogCarriesTheRequestAndItsOptions) {
    AstroChooser chooser(request());
    EXPECT_EQ(chooser.windowTitle(), "Choose Astro's database");
    EXPECT_EQ(chooser.labelText(QFileDialog::Accept), "Choose");
    EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile);  // one selection
    EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(chooser.filter().testFlag(QDir::Hidden));
    EXPECT_FALSE(chooser.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(fs::path(chooser.directory().absolutePath().toStdString()), folder);
    auto* message = chooser.findChild<QLabel*>("astroChooserMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Pick Model.sqlite in Astro's folder.");
    // Nothing has been accepted yet, so there is no choice to report even though the dialog is
    // already set up.
    EXPECT_FALSE(chooser.chosen());
}

TEST_F(AstroChooserTest, AFileOrAFolderCanBeConfirmed) {
    struct Case {
        const char* name;
        fs::path picked;
    };
    const Case cases[] = {{"file", folder / "Model.sqlite"}, {"folder", folder / "Astro"}, {"hidden", folder / ".hidden"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AstroChooser chooser(request());
        chooser.selectFile(QString::fromStdString(c.picked.string()));
        chooser.accept();
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        ASSERT_TRUE(chooser.chosen());
        // Both paths are made canonical first, so a symlink on the way to the temporary folder
        // can't make equal files look different.
        EXPECT_EQ(fs::weakly_canonical(*chooser.chosen()), fs::weakly_canonical(c.picked));
    }
}

}  // namespace
