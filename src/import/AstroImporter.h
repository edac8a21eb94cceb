#pragma once
// The windowed application's front end to the Astro import: finds or lets
// the user choose Astro's database, counts a preview, runs the import in the
// background and publishes its phase and progress. QtCore only; the file
// chooser and the background work are injected.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "import/AstroImport.h"

class AstroImporter : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using Preview = AstroImport::Preview;

    enum class Stage { Ready, Running, Done, Failed };
    // Running carries the latest progress text, Failed the error's message,
    // Done the import's summary.
    struct Phase {
        Stage stage = Stage::Ready;
        QString text;
        AstroImport::Summary summary;
        bool operator==(const Phase&) const = default;

        static Phase ready() { return {}; }
        static Phase running(const QString& text) { return {Stage::Running, text, {}}; }
        static Phase done(const AstroImport::Summary& summary) { return {Stage::Done, {}, summary}; }
        static Phase failed(const QString& text) { return {Stage::Failed, text, {}}; }
    };

    // What the open panel shows and where it starts.
    struct ChooserRequest {
        QString title;
        QString message;
        QString prompt;
        Path folder;
    };

    struct Services {
        Path home;
        Path work;  // parent of the working copies; icons go to its "icons"
        std::function<std::optional<Path>()> locate;
        // Shows the open panel; none when the user cancelled. Unset: choosing does nothing.
        std::function<std::optional<Path>(const ChooserRequest&)> choose;
        std::function<std::optional<Preview>(const Path& source, const Path& work)> count;
        std::function<AstroImport::Summary(const Path& source, const Path& work, const Path& icons,
                                           const AstroImport::Progress& progress)>
            import;
        // Runs a job off the main thread.
        std::function<void(std::function<void()>)> background;

        // The user's folders, the real count and import on the default
        // database, and a dedicated thread pool.
        static Services defaults();
    };

    explicit AstroImporter(Services services, QObject* parent = nullptr);
    ~AstroImporter() override;

    // The one importer of the application.
    static AstroImporter& shared();
    // The onboarding's file dialog installs itself here.
    void setChooser(std::function<std::optional<Path>(const ChooserRequest&)> choose);

    bool presented() const { return presented_; }
    void setPresented(bool presented);
    const Phase& phase() const { return phase_; }
    void setPhase(const Phase& phase);
    const std::optional<Path>& source() const { return source_; }
    // A different source clears the preview and the failure flag.
    void setSource(const std::optional<Path>& source);
    const std::optional<Preview>& preview() const { return preview_; }
    bool previewFailed() const { return previewFailed_; }
    int finished() const { return finished_; }
    const std::optional<AstroImport::Summary>& last() const { return last_; }
    const std::optional<Path>& previewing() const { return previewing_; }

    void open();
    void choose();
    void loadPreview();
    void start();
    // The progress bar's value from 0 to 1.
    double fraction() const;

signals:
    void presentedChanged();
    void phaseChanged();
    void sourceChanged();
    void previewChanged();
    void previewFailedChanged();
    void finishedChanged();

private:
    // Runs `apply` on the main thread later, unless the importer is gone by then.
    static void deliver(const std::shared_ptr<AstroImporter*>& self, std::function<void(AstroImporter&)> apply);
    void setPreview(const std::optional<Preview>& preview);
    void setPreviewFailed(bool failed);

    Services services_;
    // Read and cleared only on the main thread; jobs hold it to find out
    // whether the importer still exists when their result arrives.
    std::shared_ptr<AstroImporter*> self_;

    bool presented_ = false;
    Phase phase_;
    std::optional<Path> source_;
    std::optional<Preview> preview_;
    bool previewFailed_ = false;
    int finished_ = 0;
    std::optional<AstroImport::Summary> last_;
    std::optional<Path> previewing_;
};
