#pragma once
// The main window's content: the onboarding flow until the first-run gate
// lets the user in, the root view from then on, and the Astro import sheet
// over either of them whenever the importer asks for it.

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>

#include "app/FirstRunGate.h"
#include "app/LaunchRequest.h"
#include "app/RootModel.h"
#include "app/widgets/RootView.h"
#include "onboarding/widgets/OnboardingFlow.h"

class AstroImporter;

class FirstRunView : public QStackedWidget {
public:
    // `makeModel` builds the root model when the root view is first shown.
    FirstRunView(FirstRunGate& gate, std::function<std::unique_ptr<RootModel>()> makeModel, RootView::Hooks hooks,
                 AstroImporter* importer, QWidget* parent = nullptr);
    ~FirstRunView() override;

    // Null until the root view was shown.
    RootModel* model() const { return model_.get(); }
    RootView* root() const { return root_; }
    OnboardingFlow* onboarding() const { return onboarding_; }
    QWidget* importSheet() const { return importSheet_; }

    // Called when the root model exists (the menus follow it from then on).
    std::function<void(RootModel&)> modelMade;

    // A later start's request, carried out by the root model while the root
    // view shows. While onboarding shows, the sign-in window opens at once and
    // the section and add-app sheet wait for the root view, as a start's own
    // switches do.
    void handOver(LaunchRequest request);

private:
    void follow();
    void importerPresented();
    void importerFinished();

    FirstRunGate& gate_;
    std::function<std::unique_ptr<RootModel>()> makeModel_;
    RootView::Hooks hooks_;
    AstroImporter* importer_ = nullptr;
    std::unique_ptr<RootModel> model_;
    OnboardingFlow* onboarding_ = nullptr;
    RootView* root_ = nullptr;
    QPointer<QDialog> importSheet_;
    std::vector<LaunchRequest> waiting_;
};
