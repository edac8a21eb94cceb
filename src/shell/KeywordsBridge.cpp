/*
 * Passes check, cancel and toggle on to the current owner's callbacks and republishes that owner's
 * state; attach, push and detach all go through setState, which signals only a real change.
 */
#include "shell/KeywordsBridge.h"

KeywordsBridge::KeywordsBridge(QObject* parent) : QObject(parent) {}

void KeywordsBridge::check() const {
    if (handlers_.onCheck) handlers_.onCheck();
}

void KeywordsBridge::cancel() const {
    if (handlers_.onCancel) handlers_.onCancel();
}

void KeywordsBridge::toggle() const {
    if (handlers_.onToggle) handlers_.onToggle();
}

void KeywordsBridge::attach(const QUuid& owner, Handlers handlers, const State& state) {
    const bool was = attached();
    owner_ = owner;
    handlers_ = std::move(handlers);
    if (!was) emit attachedChanged(true);
    setState(state);
}

void KeywordsBridge::push(const QUuid& owner, const State& state) {
    if (owner_ == owner) setState(state);
}

void KeywordsBridge::detach(const QUuid& owner) {
    if (owner_ != owner) return;
    // Owner and handlers go before the signals, so a slot run by stateChanged already sees
    // attached() false and calls nothing.
    owner_.reset();
    handlers_ = {};
    setState(State{});
    emit attachedChanged(false);
}

void KeywordsBridge::setState(const State& state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}
