/*
 * Gives game code access to the clock, frame rate and quit fields of the shared engine state. Quit
 * only raises a flag that IsQuitRequested reports.
 */
#include "engine/core/time.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/engine_state.h"

namespace engine {

using detail::S;

// Movement code written against DeltaTime works unchanged in fixed and in normal updates, as the
// matching step is chosen here.
float Time::DeltaTime() { return S().inFixedStep ? static_cast<float>(S().fixedDeltaTime) : S().deltaTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
double Time::GameTime() { return S().gameTime; }
double Time::RealtimeSinceStartup() { return S().realtime; }
float Time::TimeScale() { return S().timeScale; }
// A scale of -0.5 becomes 0. With 0 as the first argument NaN gives 0 too, since std::max returns
// its first argument when the comparison is false.
void Time::SetTimeScale(float scale) { S().timeScale = std::max(0.0f, scale); }
std::int64_t Time::FrameCount() { return S().frameCount; }
float Time::FixedDeltaTime() { return static_cast<float>(S().fixedDeltaTime); }

void Time::SetFixedDeltaTime(float seconds) {
    TB_ASSERT(seconds > 0.0f, "fixed delta time must be positive");
    S().fixedDeltaTime = seconds;
}

bool Time::InFixedTimeStep() { return S().inFixedStep; }

int Application::TargetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
void Application::Quit() { S().quitRequested = true; }
bool Application::IsQuitRequested() { return S().quitRequested; }

}  // namespace engine
