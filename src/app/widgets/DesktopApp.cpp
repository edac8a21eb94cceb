#include "app/widgets/DesktopApp.h"

#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QMessageBox>

#include "ads/AdsShared.h"
#include "app/FirstRunGate.h"
#include "app/RootModel.h"
#include "app/ShellCommands.h"
#include "app/ShellServices.h"
#include "app/Updater.h"
#include "app/widgets/Appearance.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/SceneWindows.h"
#include "app/widgets/ShellDialogs.h"
#include "catchup/RankCatchup.h"
#include "engine/EngineDatabase.h"
#include "import/AstroImporter.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/Theme.h"

#ifndef OSTRALYN_VERSION
#define OSTRALYN_VERSION "dev"
#endif

namespace {

// The ads console is made only when something needs the session (the
// sign-in window, a popularity refresh), so a start touches no web engine.
class LazyConsole : public ShellConsole {
public:
    std::optional<bool> connected() const override {
        return AdsShared::made() ? AdsShared::console().state().connected : std::nullopt;
    }
    bool syncing() const override { return AdsShared::made() && AdsShared::console().state().progress.has_value(); }
    void setCandidates(const std::vector<std::string>& ids) override {
        candidates_ = ids;
        if (AdsShared::made()) AdsShared::console().setCandidates(ids);
    }
    long long refresh(const std::string& appID, const std::string& cc, int days) override {
        return made().refresh(appID, cc, days);
    }
    // The console, made on first use, with the candidates known so far.
    AdsConsole& made() const {
        bool fresh = !AdsShared::made();
        AdsConsole& console = AdsShared::console();
        if (fresh) {
            console.setCandidates(candidates_);
            if (onMade) onMade(console);
        }
        return console;
    }
    std::function<void(AdsConsole&)> onMade;

private:
    std::vector<std::string> candidates_;
};

class DesktopCommands : public AppCommands {
public:
    DesktopCommands(SceneWindows& scenes, std::function<QWidget*()> window) : scenes_(scenes), window_(std::move(window)) {}

    void importFromAstro() override { AstroImporter::shared().open(); }
    void openSettings() override { scenes_.openSettings(); }
    void quit() override { QApplication::quit(); }
    void about() override {
        QMessageBox::about(window_(), "About Ostralyn",
                           QString("Ostralyn %1\nKeyword research and rank tracking for App Store apps.")
                               .arg(OSTRALYN_VERSION));
    }
    void checkForUpdates() override {
        if (std::optional<std::string> reason = Updater::shared().checkNow())
            QMessageBox::information(window_(), "Check for Updates", QString::fromStdString(*reason));
    }
    void revealDataFolder() override { FileManager::reveal(EngineDatabase::defaultURL().parent_path().string()); }
    void help(Link, std::optional<int>) override {
        QMessageBox box(QMessageBox::Information, "Ostralyn", "Help, feedback and diagnostics links are not part of "
                                                              "this build yet.",
                        QMessageBox::Ok, window_());
        box.exec();
    }

private:
    SceneWindows& scenes_;
    std::function<QWidget*()> window_;
};

}  // namespace

namespace DesktopApp {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

int run(const std::vector<std::string>& arguments) {
    // Qt would end the process in its own words; this says what is missing.
    if (!hasDisplay()) {
        std::cerr << "ostralyn: there is no display to open the window on (DISPLAY is not set).\n"
                     "Run an engine command instead: ostralyn --engine COMMAND [ARGUMENT ...] [--db PATH]\n";
        return 1;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine reads the application's arguments as its own switches,
    // so it gets none of ours; the model reads them from `arguments`.
    static int argc = 1;
    static char name[] = "ostralyn";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setFont(Theme::asBody());
    AppearanceFollower appearance;

    LazyConsole console;
    MainWindow* mainWindow = nullptr;
    RootModel* model = nullptr;
    SceneWindows scenes([&console]() -> AdsConsole& { return console.made(); }, {});
    console.onMade = [&](AdsConsole& made) {
        QObject::connect(&made, &AdsConsole::changed, &app, [&model, &scenes] {
            if (model) model->consoleChanged();
            scenes.consoleChanged();
        }, Qt::QueuedConnection);
    };
    DesktopCommands commands(scenes, [&mainWindow] { return static_cast<QWidget*>(mainWindow); });
    FirstRunGate gate(arguments);
    // Made before the window: the root model may be made with it.
    ShellDialogs dialogs(nullptr);

    auto makeModel = [&]() {
        RootModel::Deps deps;
        deps.arguments = arguments;
        deps.startCatchup = [] { RankCatchup::shared().start(); };
        deps.openSignIn = [&scenes] { scenes.openSignIn(); };
        deps.registerRows = [](const std::vector<AppRow>& rows) { AppIcons::registerRows(rows); };
        deps.console = &console;
        deps.ui = &dialogs;
        auto made = std::make_unique<RootModel>(std::move(deps));
        model = made.get();
        return made;
    };
    RootView::Hooks hooks{[&scenes] { scenes.openSignIn(); }, [&scenes] { scenes.openSettings(); }};
    hooks.catchup = &RankCatchup::shared();
    MainWindow window(gate, makeModel, hooks, commands, &AstroImporter::shared());
    mainWindow = &window;
    dialogs.setWindow(&window);
    window.show();

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { RankCatchup::shared().cancel(); });
    int status = app.exec();
    if (AdsShared::made()) {
        AdsShared::saveCookies();
        AdsShared::endProcess(status);
    }
    return status;
}

}  // namespace DesktopApp
