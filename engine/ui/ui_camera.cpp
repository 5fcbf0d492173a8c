/*
 * Turns the frame's touches and left mouse button into press, drag, click and select calls on UI
 * objects. The Update of the first usable camera runs ProcessFrame, which feeds Press, Move and
 * Release; these find objects with Raycast, keep the pointer in the shared state and deliver
 * through Notify. That state (held pointers, current touch, selection) is one for all cameras, as
 * is the list that Awake fills and the destructor trims. Handlers run in the middle of this work
 * and may change it, so lists are copied and entries looked up again around the calls.
 */
#include "engine/ui/ui_camera.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scratch_list.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_event_receiver.h"
#include "engine/ui/ui_root.h"

namespace engine {

namespace {

struct UIState {
    using Pointers = std::map<int, UICamera::TouchInfo>;
    Pointers pointers;
    // Entries of lifted pointers, for the next presses: a press costs no
    // allocation.
    std::vector<Pointers::node_type> spare;
    // A copy, so it outlives the pointer's entry in the map and still answers CurrentTouch() after
    // the release.
    UICamera::TouchInfo current;
    Ref<Camera> currentCamera;
    Ref<GameObject> selected;
};

UIState& S() {
    static UIState state;
    return state;
}

// Every UI camera that has woken, by the creation order of its object (the
// order a scan of the loaded objects would find them in), so the per-frame
// lookups need no scan of every object.
std::vector<UICamera*>& Registry() {
    static std::vector<UICamera*> cameras;
    return cameras;
}

// The enabled flag and the presence of a Camera are left for the callers to check.
bool Usable(const UICamera& c) {
    return !c.IsDestroyed() && c.GetGameObject().ActiveInHierarchy();
}

// Fills `out` (cleared first) with what All() returns.
void CollectAll(std::vector<Ref<UICamera>>& out) {
    out.clear();
    for (UICamera* c : Registry()) {
        if (Usable(*c) && c->Enabled() && c->GetCamera()) out.emplace_back(c);
    }
    // A stable insertion sort: there are only a few, and std::stable_sort
    // takes a buffer from the heap on every call.
    for (size_t i = 1; i < out.size(); ++i) {
        // Strictly greater, so equal depths keep creation order: A, B, C with depths 1, 3, 3 end
        // up as B, C, A.
        for (size_t k = i; k > 0 && out[k]->GetCamera()->Depth() > out[k - 1]->GetCamera()->Depth(); --k)
            std::swap(out[k], out[k - 1]);
    }
}

// The first of All() without building the list: the deepest camera, the
// earliest among equals.
Ref<UICamera> FirstOfAll() {
    UICamera* best = nullptr;
    float bestDepth = 0.0f;
    for (UICamera* c : Registry()) {
        if (!Usable(*c) || !c->Enabled()) continue;
        const Ref<Camera> camera = c->GetCamera();
        if (!camera) continue;
        // The same strict comparison as in CollectAll's sort, so both agree on which camera comes
        // first among equals.
        if (!best || camera->Depth() > bestDepth) {
            best = c;
            bestDepth = camera->Depth();
        }
    }
    return best ? Ref<UICamera>(best) : Ref<UICamera>();
}

// Calls `fn` on every receiver of `go` that may hear it. The list is taken
// first and each receiver is checked again before its call, because a
// handler may deactivate or destroy the object or its components.
template <typename Fn>
void Notify(const Ref<GameObject>& go, Fn fn) {
    if (!go || !go->ActiveInHierarchy()) return;
    ScratchList<std::pair<Ref<Component>, UIEventReceiver*>> receivers;
    for (const auto& c : go->Components()) {
        if (c->IsDestroyed()) continue;
        // The interface pointer is good only as long as its component, so the two travel together
        // and the Ref is tested before the pointer is used.
        if (auto* r = dynamic_cast<UIEventReceiver*>(c.get())) receivers->emplace_back(Ref<Component>(c.get()), r);
    }
    for (const auto& [component, receiver] : *receivers) {
        if (!component || !go || !go->ActiveInHierarchy()) continue;
        // A receiver that is not a Behaviour has no enabled flag to test and is called.
        if (auto* b = dynamic_cast<Behaviour*>(component.Get()); b && !b->Enabled()) continue;
        try {
            fn(*receiver);
        } catch (const std::exception& e) {
            Log::Error("UICamera", "UI event handler failed on {}|{}", go->Name(), e.what());
        } catch (...) {
            Log::Error("UICamera", "UI event handler failed on {}|unknown error", go->Name());
        }
    }
}

void SetCurrent(const UICamera::TouchInfo& t) {
    UIState& s = S();
    s.current = t;
    // A press that hit nothing has no camera of its own, so the first one stands in; when there is
    // none either, the previous currentCamera stays.
    if (t.pressedCamera) {
        s.currentCamera = t.pressedCamera->GetCamera();
    } else if (Ref<UICamera> first = FirstOfAll()) {
        s.currentCamera = first->GetCamera();
    }
}

void Drag(UICamera::TouchInfo& t, glm::vec2 pos, float threshold) {
    t.delta = pos - t.pos;
    t.pos = pos;
    t.totalDelta += t.delta;
    // Measured from the press point, and not set back here: with a threshold of 40, a press at
    // (100, 100) dragged to (100, 150) loses its click even if the pointer returns.
    if (glm::length(pos - t.pressPos) > threshold) t.clickable = false;
    // Comes after the updates above, so a handler that reads CurrentTouch() sees the new position
    // and delta.
    SetCurrent(t);
    const glm::vec2 delta = t.delta;
    Notify(t.pressed, [delta](UIEventReceiver& r) { r.OnUIDrag(delta); });
}

void Press(int id, glm::vec2 pos) {
    UICamera::TouchInfo t;
    t.id = id;
    t.pos = pos;
    t.pressPos = pos;
    t.pressed = UICamera::Raycast(pos, &t.pressedCamera);
    t.pressedAny = static_cast<bool>(t.pressed);
    UIState& s = S();
    if (auto it = s.pointers.find(id); it != s.pointers.end()) {
        it->second = t;
    } else if (!s.spare.empty()) {
        UIState::Pointers::node_type node = std::move(s.spare.back());
        s.spare.pop_back();
        // The key can be changed because an extracted node belongs to no map.
        node.key() = id;
        node.mapped() = t;
        s.pointers.insert(std::move(node));
    } else {
        s.pointers.emplace(id, t);
    }
    SetCurrent(t);
    // Focus moves before the press is told, so OnUISelect comes ahead of OnUIPress(true).
    UICamera::SetSelectedObject(t.pressed);
    Notify(t.pressed, [](UIEventReceiver& r) { r.OnUIPress(true); });
}

void Move(int id, glm::vec2 pos, float threshold) {
    auto it = S().pointers.find(id);
    // A pointer without a recorded press, or one that has not moved, sends nothing.
    if (it == S().pointers.end() || pos == it->second.pos) return;
    Drag(it->second, pos, threshold);
}

void Release(int id, glm::vec2 pos, bool cancelled, float threshold) {
    auto it = S().pointers.find(id);
    if (it == S().pointers.end()) return;
    // Copied, then taken out of the map before any handler runs: a handler that calls
    // AdoptOrphanPointers no longer finds this pointer, and the rest of the release works on the
    // copy.
    UICamera::TouchInfo t = it->second;
    UIState::Pointers::node_type node = S().pointers.extract(it);
    // Blanked so that the spare node does not hold on to the object and camera references.
    node.mapped() = {};
    S().spare.push_back(std::move(node));
    // This last drag may clear t.clickable, so it has to precede the click test below.
    if (pos != t.pos) Drag(t, pos, threshold);
    SetCurrent(t);
    Notify(t.pressed, [](UIEventReceiver& r) { r.OnUIPress(false); });
    if (cancelled || !t.clickable || !t.pressed) return;
    // Cast anew after OnUIPress(false) has run, so a handler that deactivates the object or covers
    // it with another collider also prevents the click.
    if (UICamera::Raycast(pos) == t.pressed) {
        Notify(t.pressed, [](UIEventReceiver& r) { r.OnUIClick(); });
    }
}

}  // namespace

// The registry holds raw pointers, so an entry must not outlive its camera.
UICamera::~UICamera() { std::erase(Registry(), this); }

Ref<Camera> UICamera::GetCamera() const { return GetComponent<Camera>(); }

Ref<UIRoot> UICamera::Root() const { return GetComponentInParent<UIRoot>(); }

glm::vec3 UICamera::ScreenToWorld(glm::vec2 screen) const {
    Ref<Camera> c = GetCamera();
    return c ? c->ScreenToWorldPoint({screen, 0.0f}) : glm::vec3(screen, 0.0f);
}

glm::vec3 UICamera::WorldToScreen(const glm::vec3& world) const {
    Ref<Camera> c = GetCamera();
    return c ? c->WorldToScreenPoint(world) : world;
}

const UICamera::TouchInfo& UICamera::CurrentTouch() { return S().current; }

int UICamera::AdoptOrphanPointers(const Ref<GameObject>& go) {
    if (!go) return 0;
    // Ids are gathered first because the handlers called below may add or remove pointers, which
    // would upset a walk over the map.
    std::vector<int> orphans;
    for (const auto& [id, t] : S().pointers) {
        if (t.pressedAny && !t.pressed) orphans.push_back(id);
    }
    int taken = 0;
    for (int id : orphans) {
        auto it = S().pointers.find(id);
        // An earlier handler in this loop may have lifted the pointer or given it an object.
        if (it == S().pointers.end() || it->second.pressed) continue;
        Ref<UICamera> camera;
        // Tests the point where the pointer went down, not where it is now, so a finger that has
        // since slid off is still taken.
        if (Raycast(it->second.pressPos, &camera) != go) continue;
        it->second.pressed = go;
        it->second.pressedCamera = camera;
        // A copy set back to the press point, so the handler's CurrentTouch() looks as it would
        // have at the press; the map entry keeps the real position.
        TouchInfo atPress = it->second;
        atPress.pos = atPress.pressPos;
        atPress.delta = glm::vec2(0.0f);
        SetCurrent(atPress);
        Notify(go, [](UIEventReceiver& r) { r.OnUIPress(true); });
        ++taken;
        // Looked up again, since the press handler may have removed the entry.
        it = S().pointers.find(id);
        if (it == S().pointers.end() || it->second.pos == it->second.pressPos) continue;
        TouchInfo now = it->second;
        // The whole way since the press goes out as one drag: pressed at (10, 10) and now at (30,
        // 10) gives (20, 0).
        now.delta = now.pos - now.pressPos;
        SetCurrent(now);
        const glm::vec2 delta = now.delta;
        Notify(go, [delta](UIEventReceiver& r) { r.OnUIDrag(delta); });
    }
    return taken;
}

Ref<Camera> UICamera::CurrentCamera() {
    if (S().currentCamera) return S().currentCamera;
    const Ref<UICamera> first = FirstOfAll();
    return first ? first->GetCamera() : Ref<Camera>();
}

Ref<GameObject> UICamera::SelectedObject() { return S().selected; }

void UICamera::SetSelectedObject(const Ref<GameObject>& go) {
    UIState& s = S();
    if (s.selected == go) return;
    const Ref<GameObject> old = s.selected;
    // Stored before the calls, so both handlers see the new selection and a repeated call for the
    // same object returns early.
    s.selected = go;
    Notify(old, [](UIEventReceiver& r) { r.OnUISelect(false); });
    Notify(go, [](UIEventReceiver& r) { r.OnUISelect(true); });
}

std::vector<Ref<UICamera>> UICamera::All() {
    std::vector<Ref<UICamera>> out;
    CollectAll(out);
    return out;
}

Ref<UICamera> UICamera::ForObject(const GameObject& go) {
    const Ref<UIRoot> root = go.GetComponentInParent<UIRoot>();
    ScratchList<Ref<UICamera>> all;
    CollectAll(*all);
    for (const Ref<UICamera>& c : *all) {
        // Two empty roots compare equal, so an object under no UIRoot gets the first camera that
        // has none either.
        if (c->Root() == root) return c;
    }
    return all->empty() ? Ref<UICamera>() : all->front();
}

Ref<GameObject> UICamera::Raycast(glm::vec2 screen, Ref<UICamera>* hitCamera) {
    // Those of active objects, as a scan of the loaded objects would find them.
    ScratchList<Ref<UIBoxCollider>> colliders;
    for (UIBoxCollider* c : UIBoxCollider::Registered()) {
        if (!c->IsDestroyed() && c->GetGameObject().ActiveInHierarchy()) colliders->emplace_back(c);
    }
    ScratchList<Ref<UICamera>> cameras;
    CollectAll(*cameras);
    for (const Ref<UICamera>& uiCamera : *cameras) {
        const Ref<Camera> camera = uiCamera->GetCamera();
        const glm::vec3 origin = camera->ScreenToWorldPoint({screen, 0.0f});
        // Orthographic rays are all parallel to the camera's forward axis; perspective rays fan
        // out, so theirs is taken between two points under the same pixel.
        const glm::vec3 direction = camera->Orthographic()
                                        ? camera->GetTransform().Forward()
                                        : camera->ScreenToWorldPoint({screen, 1.0f}) - origin;
        const Ref<UIRoot> root = uiCamera->Root();
        Ref<UIBoxCollider> best;
        int bestDepth = 0;
        for (const Ref<UIBoxCollider>& c : *colliders) {
            if (!c->Enabled() || c->GetComponentInParent<UIRoot>() != root) continue;
            if (!c->HitByRay(origin, direction)) continue;
            const int depth = c->RaycastDepth();
            // Colliders come in creation order, so >= lets the later one win a tie: with depths 5,
            // 7, 7 the third is chosen.
            if (!best || depth >= bestDepth) {
                best = c;
                bestDepth = depth;
            }
        }
        // The first camera with a hit ends the search; RaycastDepth is not compared across
        // cameras.
        if (best) {
            if (hitCamera) *hitCamera = uiCamera;
            return Ref<GameObject>(&best->GetGameObject());
        }
    }
    // Clears the caller's reference, so a miss does not leave an earlier camera in it.
    if (hitCamera) hitCamera->Reset();
    return {};
}

// The camera registry lives apart from this state, so cameras that have woken stay known.
void UICamera::ResetState() { S() = UIState{}; }

void UICamera::Awake() {
    auto& cameras = Registry();
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
        const auto id = GetGameObject().InstanceId();
        // Inserting before the first larger id keeps the list in order, which FirstOfAll and
        // Update rely on.
        const auto at = std::upper_bound(cameras.begin(), cameras.end(), id, [](auto v, const UICamera* c) {
            return v < c->GetGameObject().InstanceId();
        });
        cameras.insert(at, this);
    }
    // Has to come before ApplyTo, which is handed the dereferenced camera.
    if (!GetCamera()) GetGameObject().AddComponent<Camera>();
    if (Ref<UIRoot> root = Root()) root->ApplyTo(*GetCamera());
}

void UICamera::Update() {
    // The first UI camera handles the frame's pointers for all of them.
    for (UICamera* c : Registry()) {
        if (!Usable(*c) || !c->Enabled()) continue;
        // The loop ends at the first usable camera whoever is updating, so the other cameras do
        // nothing and pointers are handled once a frame.
        if (c == this) ProcessFrame(*this);
        return;
    }
}

void UICamera::ProcessFrame(UICamera& processor) {
    static std::vector<Ref<UICamera>> cameras;  // kept for its capacity
    CollectAll(cameras);
    for (const Ref<UICamera>& c : cameras) {
        // Done before any pointer is handled, so this frame's raycasts use cameras already fitted
        // by their roots.
        if (Ref<UIRoot> root = c->Root()) root->ApplyTo(*c->GetCamera());
    }
    // The list is static; left filled, it would hold its camera references until the next frame.
    cameras.clear();
    const float touchThreshold = processor.mTouchClickThreshold;
    // Copied: a handler may inject input, which must not touch this list.
    // (The copy keeps its capacity from frame to frame.)
    static std::vector<Touch> touches;
    touches.assign(Input::Touches().begin(), Input::Touches().end());
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began: Press(t.fingerId, t.position); break;
            case TouchPhase::Moved: Move(t.fingerId, t.position, touchThreshold); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended: Release(t.fingerId, t.position, false, touchThreshold); break;
            // Still sends OnUIPress(false), so a receiver that tracks the press can let go.
            case TouchPhase::Canceled: Release(t.fingerId, t.position, true, touchThreshold); break;
        }
    }
    const float mouseThreshold = processor.mMouseClickThreshold;
    const glm::vec2 mouse = Input::MousePosition();
    if (Input::GetMouseButtonDown(MouseButton::Left)) {
        Press(kMouseId, mouse);
    } else if (Input::GetMouseButtonUp(MouseButton::Left)) {
        Release(kMouseId, mouse, false, mouseThreshold);
    } else if (Input::GetMouseButton(MouseButton::Left)) {
        Move(kMouseId, mouse, mouseThreshold);
    }
}

}  // namespace engine
