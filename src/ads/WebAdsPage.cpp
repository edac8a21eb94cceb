#include "ads/WebAdsPage.h"

#include <filesystem>
#include <stdexcept>
#include <variant>

#include <QString>
#include <QtGlobal>

#include "base/RuntimeLibrary.h"

WebAdsPage::Maker WebAdsPage::openLibrary(const std::string& file) {
    // The loader's reason names the file.
    auto unavailable = [](const std::string& why) {
        return std::runtime_error("Apple Ads is not available: its web page library could not be loaded (" + why + ").");
    };
    void* library = nullptr;
    {
        // Opened after the application exists, WebEngine warns that the shared GL
        // context should have been asked for first; the library makes it as it
        // opens, which is what the warning is about, so those two lines go.
        static QtMessageHandler passOn = nullptr;
        passOn = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.contains("AA_ShareOpenGLContexts")) return;
            if (passOn) passOn(type, context, text);
        });
        library = RuntimeLibrary::open(file.c_str());
        qInstallMessageHandler(passOn);
    }
    if (!library) throw unavailable(RuntimeLibrary::lastError());
    Maker maker = nullptr;
    if (!RuntimeLibrary::bind(library, maker, kMaker)) throw unavailable(RuntimeLibrary::lastError());
    return maker;
}

WebAdsPage::Maker WebAdsPage::besideProgram() {
    // A failed load stays failed: the loader would say the same again.
    static const std::variant<Maker, std::string> loaded = []() -> std::variant<Maker, std::string> {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        try {
            return openLibrary((program.parent_path() / kLibrary).string());
        } catch (const std::runtime_error& failure) {
            return std::string(failure.what());
        }
    }();
    if (const auto* why = std::get_if<std::string>(&loaded)) throw std::runtime_error(*why);
    return std::get<Maker>(loaded);
}
