#pragma once

// Scenes: named builder functions registered once, loaded by name.
//
// Loads are queued and applied in step 2 of the next frame, in the order
// they were asked for. A single load destroys every object outside the
// persistent scene, then builds the new scene, which becomes the active
// scene (where new root objects go). An additive load builds the scene
// beside the others. The objects a builder creates belong to its scene and
// awake when the builder returns (see BuildScope).
//
// Before the first single load the engine has an unnamed start scene; it is
// not listed among the loaded scenes. The persistent scene
// ("DontDestroyOnLoad") is not listed either; lookups see both.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void()>;

    // Registering a name again replaces its builder.
    static void RegisterScene(std::string name, Builder builder);
    static bool IsRegistered(std::string_view name);

    // Queues a load for the next frame. An unregistered name is logged and
    // ignored when the load comes due.
    static void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    // Queues destruction of every instance of the scene's objects.
    static void UnloadScene(std::string name);

    // Loaded scenes in load order (a scene loaded twice additively is listed
    // twice).
    static std::vector<std::string> LoadedSceneNames();
    static bool IsLoaded(std::string_view name);
    static std::string ActiveSceneName();

    // Raised after a scene was built and its objects awoke: name, mode.
    static Event<const std::string&, LoadSceneMode>& SceneLoaded();
};

}  // namespace engine
