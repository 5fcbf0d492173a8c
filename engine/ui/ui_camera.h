#pragma once

// Turns fingers and the mouse into UI events.
//
// A UICamera sits on an object with a Camera (one is added when missing),
// normally below a UIRoot, which keeps that camera orthographic and sized so
// that its world units are UI units. Once per frame (in the Update of the
// first enabled UICamera on an active object, by creation order) every
// touch of the frame and the left mouse button (as its own pointer, id
// kMouseId) are handled:
// - down: the pointer presses the topmost UI object under it: among the
//   enabled UIBoxColliders on active objects (of the same UIRoot as a
//   camera), the one whose box the pointer's ray meets, with the highest
//   RaycastDepth, the later created among equals; cameras are tried from
//   the highest Camera depth down. That object gets OnUIPress(true) and
//   becomes the selected object (focus); a press on nothing clears the
//   selection.
// - move: the pressed object gets OnUIDrag(delta in screen pixels).
// - up: a last drag if the pointer moved, then OnUIPress(false); then
//   OnUIClick when the pointer is still over the pressed object and never
//   strayed farther than the click threshold from where it went down.
//   A cancelled touch gets no click.
// Events go to every UIEventReceiver on the object that is not a disabled
// behaviour; an object that is no longer active (or destroyed) receives
// nothing. A receiver that throws is logged and the others still run.
//
// While a handler runs, CurrentTouch() is the pointer being handled and
// CurrentCamera() the camera it pressed through; both keep their last
// values afterwards. Main thread only.
//
// NOTE: a frontend that feeds the same finger as both a touch and a mouse
// button would press twice; feed one or the other.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {

class Camera;
class UIRoot;

class UICamera : public Behaviour {
public:
    static constexpr int kMouseId = -1;

    // One pointer (finger or the left mouse button) from press to release.
    struct TouchInfo {
        int id = 0;
        glm::vec2 pos{0.0f};         // screen pixels, origin bottom left
        glm::vec2 delta{0.0f};       // movement of the last event
        glm::vec2 totalDelta{0.0f};  // movement since the press
        glm::vec2 pressPos{0.0f};
        Ref<GameObject> pressed;  // the object it went down on; may be empty
        bool pressedAny = false;  // it went down on an object (which may be gone now)
        Ref<UICamera> pressedCamera;
        bool clickable = true;  // still within the click threshold
    };

    UICamera() = default;
    ~UICamera() override;

    // Farthest a pointer may move between press and release and still
    // click, in screen pixels.
    float MouseClickThreshold() const { return mMouseClickThreshold; }
    void SetMouseClickThreshold(float pixels) { mMouseClickThreshold = pixels; }
    float TouchClickThreshold() const { return mTouchClickThreshold; }
    void SetTouchClickThreshold(float pixels) { mTouchClickThreshold = pixels; }

    Ref<Camera> GetCamera() const;
    // The UIRoot above this camera, if any.
    Ref<UIRoot> Root() const;

    // A screen point (pixels) as a point in UI world space (on the
    // camera's plane).
    glm::vec3 ScreenToWorld(glm::vec2 screen) const;
    glm::vec3 WorldToScreen(const glm::vec3& world) const;

    // The pointer of the event being handled, else of the last one.
    static const TouchInfo& CurrentTouch();
    static int CurrentTouchID() { return CurrentTouch().id; }
    // Shorthand for CurrentTouch().pos.
    static glm::vec2 LastTouchPosition() { return CurrentTouch().pos; }
    // The camera of the event being handled (else of the last one, else
    // the first UI camera).
    static Ref<Camera> CurrentCamera();

    static Ref<GameObject> SelectedObject();
    // Moves the focus: OnUISelect(false) to the old object, OnUISelect(true)
    // to the new one. No change, no events.
    static void SetSelectedObject(const Ref<GameObject>& go);

    // The topmost UI object under a screen point, and the UI camera that
    // sees it.
    static Ref<GameObject> Raycast(glm::vec2 screen, Ref<UICamera>* hitCamera = nullptr);
    // Enabled UI cameras on active objects, highest Camera depth first.
    static std::vector<Ref<UICamera>> All();
    // The UI camera of the UIRoot that `go` is under (else the first one).
    static Ref<UICamera> ForObject(const GameObject& go);

    // Gives `go` every held pointer whose pressed object has been destroyed
    // and that went down where `go` is now the topmost UI object: `go` gets
    // OnUIPress(true) as at the press, then a drag to where the pointer is
    // now, and the pointer's later drags and its release. So a screen that
    // is rebuilt under a finger keeps the finger. Returns how many it took.
    static int AdoptOrphanPointers(const Ref<GameObject>& go);

    // Forgets pointers, focus and the current touch. For test fixtures.
    static void ResetState();

protected:
    void Awake() override;
    void Update() override;

private:
    static void ProcessFrame(UICamera& processor);

    float mMouseClickThreshold = 10.0f;
    float mTouchClickThreshold = 40.0f;
};

}  // namespace engine
