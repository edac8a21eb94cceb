#pragma once
// The first plan of a first run: the engine's five add-app steps for the
// picked app, one request at a time, then its keyword list, all written into
// the onboarding model. QtCore only; the building step draws it.
//
// One run at a time, tied to this object: a run is dropped (its late answers
// change nothing) when it is cancelled, when another app is picked, or when
// the object goes. A failed step leaves the run there; start() resumes it.
// Another pick also clears the steps done for the old one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

struct AddStepResult;
class FeedRunner;
class OnboardingModel;

class BuildingRun : public QObject {
    Q_OBJECT

public:
    // The pause between the keyword list and moving on.
    static constexpr std::chrono::milliseconds kSettle{700};

    BuildingRun(OnboardingModel& model, FeedRunner& feeds, QObject* parent = nullptr);

    // The step in progress (index of the add-app steps); 5 once all are done.
    int at() const { return at_; }
    // The plain sentence of the failure that stopped the run.
    const std::optional<QString>& failed() const { return failed_; }
    // That failure's own description, for copying.
    const std::optional<std::string>& rawFailure() const { return rawFailure_; }
    // The short result of a finished step; none before it finished.
    std::optional<QString> detail(const std::string& key) const;
    // A run is waiting on the engine or on the pause before moving on.
    bool running() const { return generation_ != 0; }

    // Runs from the step in progress on; nothing without a picked app or
    // while a run goes on.
    void start();
    // Drops the run in flight; what it already wrote stays.
    void cancel();
    // The finished look for pictures, with fixed figures and no request.
    void showStill();

    // How the pause before moving on is waited; tests run it by hand.
    using Later = std::function<void(std::chrono::milliseconds, QObject*, std::function<void()>)>;
    void setLater(Later later) { later_ = std::move(later); }

signals:
    void changed();
    // The plan is built; sent once per run.
    void finished();

private:
    void send(std::uint64_t generation);
    void list(std::uint64_t generation);
    void apply(const std::string& key, const AddStepResult& reply);
    bool current(std::uint64_t generation) const { return generation != 0 && generation == generation_; }

    OnboardingModel& model_;
    FeedRunner& feeds_;
    Later later_;
    int at_ = 0;
    std::optional<QString> failed_;
    std::optional<std::string> rawFailure_;
    std::map<std::string, QString> detail_;
    std::string pick_;                // the app id this run adds
    std::uint64_t generation_ = 0;    // the run in flight; 0 while none
    std::uint64_t lastGeneration_ = 0;
};
