/*
 * Switches between onboarding and the root view as the gate says, building each page when it is
 * first needed. follow() does the switching, at construction and at each gate change. Launch
 * requests that come while the root view isn't showing wait in waiting_ until follow() shows it.
 * The importer's signals open and close its sheet and pass a finished import to the model or the
 * gate.
 */
#include "app/widgets/FirstRunView.h"

#include <utility>

#include "import/AstroImporter.h"
#include "import/widgets/AstroImportSheet.h"

FirstRunView::FirstRunView(FirstRunGate& gate, std::function<std::unique_ptr<RootModel>()> makeModel,
                           RootView::Hooks hooks, AstroImporter* importer, QWidget* parent)
    : QStackedWidget(parent), gate_(gate), makeModel_(std::move(makeModel)), hooks_(std::move(hooks)),
      importer_(importer) {
    connect(&gate_, &FirstRunGate::changed, this, [this] { follow(); });
    if (importer_) {
        connect(importer_, &AstroImporter::presentedChanged, this, [this] { importerPresented(); });
        connect(importer_, &AstroImporter::finishedChanged, this, [this] { importerFinished(); });
    }
    // The signals report only later changes, so the present state is applied once here.
    follow();
    importerPresented();
}

// Left to the base destructor, root_ would be deleted after the members, with model_ already gone.
FirstRunView::~FirstRunView() {
    // The root view draws the model; it goes first.
    delete root_;
    root_ = nullptr;
}

void FirstRunView::follow() {
    if (!gate_.showsRoot()) {
        if (!onboarding_) {
            // Restored and persisting: an interrupted first run resumes where it stopped.
            onboarding_ = new OnboardingFlow(std::nullopt, nullptr, [this] { gate_.finishOnboarding(); }, this,
                                             hooks_.openSignIn);
            addWidget(onboarding_);
        }
        setCurrentWidget(onboarding_);
        return;
    }
    // The root view and model are kept if the gate goes back to onboarding, so they are built
    // once.
    if (!root_) {
        model_ = makeModel_();
        root_ = new RootView(*model_, hooks_, this);
        addWidget(root_);
        if (modelMade) modelMade(*model_);
    }
    setCurrentWidget(root_);
    if (onboarding_) {
        removeWidget(onboarding_);
        // The gate change can come from the flow's own finish callback, so the flow must outlive
        // this call.
        onboarding_->deleteLater();
        onboarding_ = nullptr;
    }
    for (const LaunchRequest& request : std::exchange(waiting_, {})) model_->handOver(request);
}

void FirstRunView::handOver(LaunchRequest request) {
    if (model_ && currentWidget() == root_) {
        model_->handOver(request);
        return;
    }
    // Sign-in doesn't need the root view, so it opens at once. With both flags cleared, a request
    // that is then plain isn't queued.
    if (request.signIn && hooks_.openSignIn) hooks_.openSignIn();
    request.signIn = false;
    request.onboarding = false;
    if (!request.plain()) waiting_.push_back(request);
}

void FirstRunView::importerPresented() {
    if (!importer_) return;
    if (importer_->presented() && !importSheet_) {
        importSheet_ = AstroImportSheet::dialog(*importer_, this);
        importSheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(importSheet_, &QDialog::finished, this, [this] {
            if (importer_) importer_->setPresented(false);
        });
        importSheet_->open();
    } else if (!importer_->presented() && importSheet_) {
        importSheet_->close();
    }
}

void FirstRunView::importerFinished() {
    std::optional<std::string> firstApp, firstCountry;
    if (const auto& last = importer_->last()) {
        firstApp = last->firstApp;
        firstCountry = last->firstCountry;
    }
    // The root view reacts itself; the gate only while onboarding shows.
    if (gate_.showsRoot() && model_)
        model_->importFinished(firstApp, firstCountry);
    else
        gate_.importFinished(firstApp, firstCountry);
}
