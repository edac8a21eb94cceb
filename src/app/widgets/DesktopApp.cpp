#include "app/widgets/DesktopApp.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTimeZone>
#include <QUrl>

#include "ads/AdsShared.h"
#include "ads/KeepAliveAgent.h"
#include "app/AppInstance.h"
#include "app/FirstRunGate.h"
#include "app/HelpCommands.h"
#include "app/LaunchRequest.h"
#include "app/MoveToApplications.h"
#include "app/PopularityStatus.h"
#include "app/RootModel.h"
#include "app/ShellCommands.h"
#include "app/ShellServices.h"
#include "app/Updater.h"
#include "app/widgets/Appearance.h"
#include "app/widgets/ConsoleHub.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/SceneWindows.h"
#include "app/widgets/ShellDialogs.h"
#include "app/widgets/WindowLayout.h"
#include "app/widgets/WindowNotice.h"
#include "app/ShellLinks.h"
#include "app/ShellPrefs.h"
#include "base/Clock.h"
#include "base/Marks.h"
#include "catchup/RankCatchup.h"
#include "engine/EngineDatabase.h"
#include "engine/KeepAlive.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "feeds/ShellErrors.h"
#include "import/AstroImporter.h"
#include "import/widgets/AstroChooser.h"
#include "ui/kit/AlertDialog.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/FirstPaint.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/ProgramIcon.h"
#include "ui/kit/Theme.h"

namespace {

// The diagnostics report's facts, read now.
ShellLinks::Report diagnosticsFacts(std::optional<int> appCount, const ShellConsole& console) {
    ShellLinks::Report report;
    report.about = ShellLinks::About::current();
    report.locale = QLocale::system().name().toStdString();
    report.timeZone = QTimeZone::systemTimeZoneId().toStdString();
    report.appCount = appCount;
    report.connected = console.connected();
    PopularityStatus status = PopularityStatus::read(report.connected, false, Clock::current().now());
    if (std::optional<QString> synced = status.longDate(QLocale::system())) report.synced = synced->toStdString();
    report.keywords = status.keywords;
    report.keepAlive = KeepAliveStatus::current(KeepAlive::ServiceManager::system()).label().toStdString();
    report.unstable = ShellRestore::unstable(ShellRestore::current());
    report.shellErrors = ShellErrors::recent();
    report.feedErrors = FeedErrors::shared().lines();
    return report;
}

class DesktopCommands : public AppCommands {
public:
    DesktopCommands(SceneWindows& scenes, ShellDialogs& dialogs, std::function<QWidget*()> window,
                    const ShellConsole& console)
        : scenes_(scenes), dialogs_(dialogs), window_(std::move(window)), console_(console) {}

    void importFromAstro() override { AstroImporter::shared().open(); }
    void openSettings() override { scenes_.openSettings(); }
    void quit() override { QApplication::quit(); }
    void about() override { ShellDialogs::aboutBox(ShellLinks::About::current(), window_())->exec(); }
    void checkForUpdates() override {
        if (std::optional<std::string> reason = Updater::shared().checkNow())
            AlertDialog::inform(window_(), QString::fromStdString(*reason), {});
    }
    void revealDataFolder() override { dialogs_.reveal(EngineDatabase::defaultURL().parent_path().string()); }
    void help(Link link, std::optional<int> appCount) override {
        HelpCommands::Deps deps;
        deps.open = [window = QPointer<QWidget>(window_())](const std::string& url, const std::string& failure) {
            Handoff::open(QUrl(QString::fromStdString(url)),
                          [window, failure] { WindowNotice::show(window, QString::fromStdString(failure)); });
        };
        deps.copy = [](const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); };
        deps.report = [this](std::optional<int> count) { return diagnosticsFacts(count, console_); };
        HelpCommands::perform(link, appCount, deps);
    }

private:
    SceneWindows& scenes_;
    ShellDialogs& dialogs_;
    std::function<QWidget*()> window_;
    const ShellConsole& console_;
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
    // No shared GL context here: the web page library makes it when a page is
    // first needed, so the first screens load no GL driver.
    // The web engine reads the application's arguments as its own switches,
    // so it gets none of ours; the model reads them from `arguments`.
    static int argc = 1;
    static char name[] = "ostralyn";
    static char* argv[] = {name, nullptr};
    // Read before the platform plugin may take the launcher's token for itself.
    const QVariantMap platformData = AppInstance::platformData();
    FirstRunGate gate(arguments);
    // The board the window will most likely show first is read beside Qt's
    // start and the window's building; the window's model keeps the read
    // only for the board its restore chooses.
    std::optional<RootModel::BoardRead> startRead;
    if (gate.showsRoot()) startRead = RootModel::beginStartRead(FeedRunner::shared(), arguments);
    // The desktop entry is named after the id, so the desktop ties the windows to it.
    QGuiApplication::setDesktopFileName(AppInstance::kId);
    QApplication app(argc, argv);
    // One window per user and database: a later start hands its request to
    // the one running and ends before it touches anything.
    AppInstance instance(AppInstance::sessionAddress(), AppInstance::busName(EngineDatabase::defaultURL()));
    if (instance.claim() == AppInstance::Claim::running) {
        if (instance.handOver(LaunchRequest::fromArguments(arguments), platformData)) {
            if (startRead) startRead->stop.request_stop();
            return 0;
        }
        // It may have been quitting just now; then this start takes its place.
        if (instance.claim() != AppInstance::Claim::owned)
            std::cerr << "ostralyn: the Ostralyn that is already running does not answer; opening another window.\n";
    }
    QApplication::setFont(Theme::asBody());
    installKitToolTips();
    // Every window, dialog and panel carries it.
    QApplication::setWindowIcon(programIcon());
    AppearanceFollower appearance;
    // Before any window is built, so no splitter restores a layout that no longer fits.
    QScreen* screen = QGuiApplication::primaryScreen();
    ShellPrefs::renameOldWindowKeys();
    ShellPrefs::clampSplitAutosave(screen ? screen->availableGeometry().width() : 1440);

    // The ads console is made only when a session is stored or something needs
    // it (the sign-in window, a popularity refresh), so a start touches no web engine.
    ConsoleHub console(ConsoleHub::systemDeps());
    MainWindow* mainWindow = nullptr;
    RootModel* model = nullptr;
    SceneWindows scenes([&console]() -> AdsConsole& { return console.made(); }, [&console] { return console.connected(); });
    QObject::connect(&console, &ConsoleHub::changed, &app, [&model, &scenes] {
        if (model) model->consoleChanged();
        scenes.consoleChanged();
    });
    // The status said stale while a refresh in the window ran; it is read again once it ends.
    QObject::connect(&console, &ConsoleHub::refreshEnded, &app, [&model, &scenes] {
        if (model) model->refreshStatus();
        scenes.consoleChanged();
    });
    // Work for once the main window has painted: the catch-up's heavy first
    // reads, the sidebar's counts, and --sign-in, whose window then lands in
    // front with the focus. Asked before the window exists, it waits for it.
    std::vector<std::function<void()>> beforeWindow;
    auto afterPaint = [&mainWindow, &beforeWindow](std::function<void()> work) {
        if (mainWindow) whenPainted(mainWindow, std::move(work));
        else beforeWindow.push_back(std::move(work));
    };
    // Made before the window: the root model may be made with it.
    ShellDialogs dialogs(nullptr);
    DesktopCommands commands(scenes, dialogs, [&mainWindow] { return static_cast<QWidget*>(mainWindow); }, console);

    auto makeModel = [&]() {
        RootModel::Deps deps;
        deps.arguments = arguments;
        deps.startCatchup = [afterPaint] { afterPaint([] { RankCatchup::shared().start(); }); };
        deps.openSignIn = [afterPaint, &scenes] { afterPaint([&scenes] { scenes.openSignIn(); }); };
        deps.registerRows = [](const std::vector<AppRow>& rows) { AppIcons::registerRows(rows); };
        deps.afterFirstPaint = afterPaint;
        deps.afterNextPaint = [&mainWindow](std::function<void()> work) {
            if (mainWindow) afterNextPaint(mainWindow, std::move(work));
            else work();
        };
        deps.console = &console;
        deps.ui = &dialogs;
        deps.startRead = std::exchange(startRead, std::nullopt);
        deps.checkMove = [&dialogs, &app] {
            MoveToApplications::Deps move;
            move.location = ShellRestore::current();
            move.headless = KeepAlive::headless();
            move.readAsked = [] { return MoveToApplications::readAsked(); };
            move.writeAsked = [](const std::vector<std::string>& asked) { MoveToApplications::writeAsked(asked); };
            move.queue = [&app](std::function<void()> work) {
                QMetaObject::invokeMethod(&app, std::move(work), Qt::QueuedConnection);
            };
            move.ask = [&dialogs](const MoveToApplications::Prompt& prompt) { return dialogs.askMove(prompt); };
            move.reveal = [&dialogs](const std::string& path) { dialogs.reveal(path); };
            MoveToApplications::checkOnce(move);
        };
        auto made = std::make_unique<RootModel>(std::move(deps));
        model = made.get();
        return made;
    };
    RootView::Hooks hooks{[&scenes] { scenes.openSignIn(); }, [&scenes] { scenes.openSettings(); }};
    hooks.console = &console;
    hooks.catchup = &RankCatchup::shared();
    AstroImporter::shared().setChooser(AstroChooser::run);
    MainWindow window(gate, makeModel, hooks, commands, &AstroImporter::shared());
    mainWindow = &window;
    dialogs.setWindow(&window);
    scenes.setOwner(&window);
    auto rootSplit = [&window] { return window.findChild<QSplitter*>("rootSplit"); };
    WindowLayout::restore(window, rootSplit(), WindowLayout::screenAreas());
    console.startAfterFirstPaint(&window);
    // The board's rating and the work above wait for the window's first frame:
    // on two cores they would otherwise draw it out.
    holdUntilPainted(&window);
    for (auto& work : beforeWindow) whenPainted(&window, std::move(work));
    beforeWindow.clear();
    afterFirstPaint(&window, [] { Marks::note("first-paint"); });
    window.show();
    // Once the loop runs, the window comes to the front.
    QMetaObject::invokeMethod(&window, [&window] {
        window.raise();
        window.activateWindow();
    }, Qt::QueuedConnection);

    instance.serve([&window, &gate](const LaunchRequest& request, const QVariantMap& from) {
        // Wayland gives the focus to a window only with the launcher's token.
        if (QString token = from.value("activation-token").toString(); !token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        window.present();
        if (request.onboarding) gate.force();
        window.gateView()->handOver(request);
    });

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&window, rootSplit, &instance] {
        instance.release();
        RankCatchup::shared().cancel();
        WindowLayout::save(window, rootSplit());
    });
    int status = app.exec();
    if (AdsShared::made()) {
        AdsShared::saveCookies();
        AdsShared::endProcess(status);
    }
    return status;
}

}  // namespace DesktopApp
