/*
 * Runs the shared half of a loader view: when to load, which outcomes still count, and which of
 * three stacked pages is on top. The first show, a reload or a changed token all reach load(),
 * which hands a new generation to the subclass's startLoad(). The outcome returns through
 * applyRecord() or applyFailure(), which swap in a fresh page and let present() choose, with
 * content winning over an error.
 */
#include "ui/kit/Loader.h"

#include <QStackedLayout>

#include "feeds/FeedErrors.h"
#include "feeds/ShellErrors.h"
#include "ui/kit/StatusViews.h"

LoaderView::LoaderView(Engine::Command args, std::string script, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), script_(std::move(script)) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    skeleton_ = new Skeleton(this);
    stack_->addWidget(skeleton_);
}

void LoaderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    load();
}

void LoaderView::reload() {
    ++tick_;
    load();
}

void LoaderView::setReloadToken(int token) {
    bool changed = reloadToken_ && *reloadToken_ != token;
    reloadToken_ = token;
    if (changed) reload();
}

void LoaderView::raiseReloadToken(QWidget* root, int token) {
    for (LoaderView* loader : root->findChildren<LoaderView*>()) loader->setReloadToken(token);
}

void LoaderView::load() {
    // Set here too, since a changed token can load before the first show, which must then not load
    // again.
    started_ = true;
    startLoad(++generation_);
}

void LoaderView::applyRecord(int generation) {
    if (!current(generation)) return;
    hasValue_ = true;
    error_.reset();
    if (content_) {
        stack_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = buildContent();
    stack_->addWidget(content_);
    present();
}

void LoaderView::applyFailure(int generation, std::exception_ptr failure) {
    if (!current(generation)) return;
    std::string message = Feed::describe(failure);
    // Kept even when older content stays on screen, so error() can report a failed reload while
    // shown() still says content.
    error_ = message;
    ShellErrors::note(FeedErrors::command(args_) + ": " + FeedErrors::scrub(message, args_));
    if (errorBox_) {
        stack_->removeWidget(errorBox_);
        errorBox_->deleteLater();
    }
    errorBox_ = new ErrorBox(message, [self = QPointer<LoaderView>(this)] {
        if (self) self->reload();
    }, this);
    stack_->addWidget(errorBox_);
    present();
}

void LoaderView::present() {
    if (hasValue_) {
        shown_ = Shown::content;
        stack_->setCurrentWidget(content_);
    } else if (error_) {
        shown_ = Shown::error;
        stack_->setCurrentWidget(errorBox_);
    } else {
        shown_ = Shown::skeleton;
        stack_->setCurrentWidget(skeleton_);
    }
    emit outcomeApplied();
}
