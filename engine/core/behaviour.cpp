/*
 * Holds a behaviour's enabled flag and its named timers, which share one list in the engine state
 * with those of other behaviours. Starting a timer appends to that list, and cancelling only marks
 * entries dead. RunTimers, which Engine::Step calls once a frame, runs what is due and then erases
 * the dead entries, so callbacks may start or cancel timers while the list is being walked.
 */
#include "engine/core/behaviour.h"

#include <algorithm>

#include "engine/core/engine_state.h"

namespace engine {

using detail::Access;
using detail::S;

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    if (Access::OwnerOf(*this)) detail::SyncBehaviour(*this);  // not yet added: the flag is all there is
}

bool Behaviour::IsActiveAndEnabled() const {
    const GameObject* owner = Access::OwnerOf(const_cast<Behaviour&>(*this));
    return !IsDestroyed() && mEnabled && owner && owner->ActiveInHierarchy();
}

// Names need not be unique: a second call with the same name adds another timer, and
// CancelInvoke(name) ends both.
void Behaviour::Invoke(std::string name, float delay, std::function<void()> fn) {
    if (IsDestroyed()) return;
    auto t = std::make_unique<detail::Timer>();
    t->host = this;
    t->name = std::move(name);
    t->due = S().gameTime + std::max(0.0f, delay);
    t->fn = std::move(fn);
    S().timers.push_back(std::move(t));
}

void Behaviour::InvokeRepeating(std::string name, float delay, float interval, std::function<void()> fn) {
    TB_ASSERT(interval > 0.0f, "InvokeRepeating needs a positive interval");
    if (IsDestroyed()) return;
    auto t = std::make_unique<detail::Timer>();
    t->host = this;
    t->name = std::move(name);
    t->due = S().gameTime + std::max(0.0f, delay);
    t->interval = interval;
    t->fn = std::move(fn);
    S().timers.push_back(std::move(t));
}

void Behaviour::CancelInvoke(std::string_view name) {
    for (auto& t : S().timers) {
        if (t->host == this && t->name == name) t->dead = true;
    }
}

void Behaviour::CancelInvoke() { detail::CancelTimers(*this); }

bool Behaviour::IsInvoking(std::string_view name) const {
    return std::any_of(S().timers.begin(), S().timers.end(),
                       [&](const auto& t) { return !t->dead && t->host == this && t->name == name; });
}

bool Behaviour::IsInvoking() const {
    return std::any_of(S().timers.begin(), S().timers.end(),
                       [&](const auto& t) { return !t->dead && t->host == this; });
}

namespace detail {

void CancelTimers(Behaviour& b) {
    for (auto& t : S().timers) {
        if (t->host == &b) t->dead = true;
    }
}

void RunTimers() {
    auto& st = S();
    // By index and through stable pointers: callbacks start and cancel timers.
    for (size_t i = 0; i < st.timers.size(); ++i) {
        Timer* t = st.timers[i].get();
        // A late repeating timer catches up here: with due 1.0, interval 0.25 and game time 1.6 it
        // ticks for 1.0, 1.25 and 1.5, leaving due at 1.75.
        while (!t->dead && t->due <= st.gameTime + kTimeEpsilon) {
            // Settled before the callback runs, so a one-shot no longer counts for IsInvoking
            // inside its own callback.
            if (t->interval < 0.0) t->dead = true;
            else t->due += t->interval;
            RunSafely("Timer", t->fn);
        }
    }
    std::erase_if(st.timers, [](const auto& t) { return t->dead; });
}

}  // namespace detail

}  // namespace engine
