/*
 * Drives the import for the user interface: it finds or asks for the source, counts its contents
 * for a preview and runs the import. Opening or choosing sets the source and starts a count;
 * starting moves the phase to running and then to done or failed. The slow work runs in background
 * jobs that hold copies of what they need and never touch the importer directly. Their results
 * return through deliver as queued calls, so the importer's state changes on the main thread only.
 * The outside work goes through replaceable service functions.
 */
#include "import/AstroImporter.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <exception>

#include "base/Folders.h"
#include "engine/EngineDatabase.h"

// Leaves the chooser unset; setChooser supplies it, and until then choose does nothing.
AstroImporter::Services AstroImporter::Services::defaults() {
    Services services;
    services.home = Folders::home();
    // Always the program's own folder, also when VT_DB puts the database elsewhere.
    services.work = Folders::dataFolder();
    services.locate = [home = services.home] { return AstroImport::locate(home, Folders::dataHome()); };
    services.count = [](const Path& source, const Path& work) { return AstroImport::preview(source, work); };
    services.import = [](const Path& source, const Path& work, const Path& icons,
                         const AstroImport::Progress& progress) {
        // Opened inside the job, so the connection is made, used and closed on the thread that
        // runs the import.
        EngineDatabase database(EngineDatabase::defaultURL());
        return AstroImport::run(source, database, work, icons, progress);
    };
    services.background = [](std::function<void()> job) {
        // A pool of its own keeps a long import from taking threads of Qt's global pool. It is
        // never deleted, because its destructor would wait for running jobs.
        static QThreadPool* pool = new QThreadPool;
        pool->start(std::move(job));
    };
    return services;
}

// self_ is a shared cell with the importer's address. Jobs hold the cell, not the address, so they
// can outlive the importer.
AstroImporter::AstroImporter(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), self_(std::make_shared<AstroImporter*>(this)) {}

// Results that arrive later find null in the cell and are dropped.
AstroImporter::~AstroImporter() { *self_ = nullptr; }

AstroImporter& AstroImporter::shared() {
    static AstroImporter* importer = new AstroImporter(Services::defaults());
    return *importer;
}

void AstroImporter::setChooser(std::function<std::optional<Path>(const ChooserRequest&)> choose) {
    services_.choose = std::move(choose);
}

void AstroImporter::deliver(const std::shared_ptr<AstroImporter*>& self, std::function<void(AstroImporter&)> apply) {
    // Posted to the application object, which outlives every importer; the
    // check of self_ then happens on the main thread, where it is cleared.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, apply = std::move(apply)] {
            // The test and the call run in one event on the thread that also clears the cell, so
            // no lock is needed.
            if (*self) apply(**self);
        },
        Qt::QueuedConnection);
}

void AstroImporter::setPresented(bool presented) {
    presented_ = presented;
    emit presentedChanged();
}

void AstroImporter::setPhase(const Phase& phase) {
    phase_ = phase;
    emit phaseChanged();
}

void AstroImporter::setSource(const std::optional<Path>& source) {
    // Compared before the assignment. A new source discards the old preview and failure, while
    // setting the same one again keeps a count already made.
    bool changed = source_ != source;
    source_ = source;
    emit sourceChanged();
    if (changed) {
        setPreview(std::nullopt);
        setPreviewFailed(false);
    }
}

void AstroImporter::setPreview(const std::optional<Preview>& preview) {
    preview_ = preview;
    emit previewChanged();
}

void AstroImporter::setPreviewFailed(bool failed) {
    previewFailed_ = failed;
    emit previewFailedChanged();
}

// While an import runs this only shows it again; a fresh search would change the source and phase
// under it. Otherwise it searches anew and clears the result of an earlier run.
void AstroImporter::open() {
    if (phase_.stage == Stage::Running) {
        setPresented(true);
        return;
    }
    setSource(services_.locate ? services_.locate() : std::nullopt);
    setPhase(Phase::ready());
    setPresented(true);
    loadPreview();
}

void AstroImporter::choose() {
    if (!services_.choose) return;
    const Path astro = services_.home / "Library/Containers/tarnwick.it.ASO/Data/Library/Application Support/Astro";
    std::error_code error;
    ChooserRequest request{
        "Choose Astro's database",
        "Pick Model.sqlite in Astro's folder (Library › Containers › Astro › Data › Library › Application Support › "
        "Astro).",
        "Choose",
        std::filesystem::exists(astro, error) ? astro : services_.home / "Library/Containers"};
    auto chosen = services_.choose(request);
    // A cancelled choice leaves source, phase and preview as they were.
    if (!chosen || chosen->empty()) return;
    setSource(AstroImport::resolve(*chosen));
    setPhase(Phase::ready());
    loadPreview();
}

void AstroImporter::loadPreview() {
    // Does nothing without a source, with a count at hand or while this same source is being
    // counted. A failed count leaves no preview, so the next call tries again.
    if (!source_ || preview_ || previewing_ == source_) return;
    previewing_ = source_;
    Path counted = *source_;
    services_.background([self = self_, counted, count = services_.count, work = services_.work] {
        std::optional<Preview> result;
        try {
            result = count(counted, work);
        } catch (const std::exception&) {
            result = std::nullopt;  // shown as a failed count; the import reports the reason
        }
        deliver(self, [counted, result](AstroImporter& importer) {
            // If A is being counted when B is chosen, A's result must not clear the mark for B.
            // The check below then drops it.
            if (importer.previewing_ == counted) importer.previewing_.reset();
            if (importer.source_ != counted) return;  // a stale count
            if (result) importer.setPreview(result);
            else importer.setPreviewFailed(true);
        });
    });
}

void AstroImporter::start() {
    if (!source_ || phase_.stage == Stage::Running) return;
    // Set before the job is queued, so a second call to start returns at the check above.
    setPhase(Phase::running("Copying Astro's database…"));
    Path source = *source_;
    Path work = services_.work;
    services_.background([self = self_, source, work, import = services_.import] {
        // Called on the worker thread; only the text travels to the main thread.
        auto progress = [self](const std::string& text) {
            deliver(self, [text = QString::fromStdString(text)](AstroImporter& importer) {
                // A progress text cannot turn a finished or failed run back into a running one.
                if (importer.phase_.stage == Stage::Running) importer.setPhase(Phase::running(text));
            });
        };
        try {
            AstroImport::Summary summary = import(source, work, work / "icons", progress);
            deliver(self, [summary](AstroImporter& importer) {
                importer.last_ = summary;
                importer.setPhase(Phase::done(summary));
                // A run that found no apps still ends as done, but does not raise the finished
                // count or send its signal.
                if (summary.apps > 0) {
                    ++importer.finished_;
                    emit importer.finishedChanged();
                }
            });
        } catch (const std::exception& error) {
            // The message is copied here because the exception is gone by the time the queued call
            // runs.
            deliver(self, [message = QString::fromStdString(error.what())](AstroImporter& importer) {
                importer.setPhase(Phase::failed(message));
            });
        }
    });
}

// An estimate from the start of the progress text, not a measurement. The longer "Importing rank"
// is tested before "Importing", which would match it too. "Importing 3 apps and 1,200 keywords…"
// gives 0.55, and an unknown text 0.05.
double AstroImporter::fraction() const {
    switch (phase_.stage) {
    case Stage::Running:
        if (phase_.text.startsWith("Copying")) return 0.12;
        if (phase_.text.startsWith("Reading")) return 0.3;
        if (phase_.text.startsWith("Importing rank")) return 0.8;
        if (phase_.text.startsWith("Importing")) return 0.55;
        return 0.05;
    case Stage::Done:
        return 1.0;
    case Stage::Failed:
    case Stage::Ready:
        return 0;
    }
    return 0;
}
