/*
 * Screens are put together here from game objects and the components attached to them. Child makes
 * a positioned node under a parent, and AddLabel and AddSprite attach one widget to a node that
 * exists already. AddButton combines these into a sprite, a touch area and a caption, and
 * AddDisabledButton builds the same thing and then alters it. AddUiRoot makes the top node and the
 * camera for such a tree. No state is held between calls: what a helper sets lives in the
 * components.
 */
#include "scenes/ui_builder.h"

#include "engine/ui/ui_box_collider.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_key_button.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_root.h"
#include "framework/vk_ui_root_scale.h"
#include "framework/vk_ui_tools.h"

namespace scenes::ui {

using engine::GameObject;
using engine::Ref;

Ref<engine::Transform> TransformOf(const Ref<GameObject>& go) { return Ref<engine::Transform>(&go->GetTransform()); }

Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, glm::vec3 position) {
    // The parent is set first, so the position below is relative to it; the default of zero puts
    // the node on the parent's origin.
    Ref<GameObject> go = GameObject::Create(std::move(name), TransformOf(parent));
    go->GetTransform().SetLocalPosition(position);
    return go;
}

Ref<engine::UILabel> AddLabel(const Ref<GameObject>& go, std::string text, int depth, int width, int fontSize) {
    Ref<engine::UILabel> label = go->AddComponent<engine::UILabel>();
    label->SetText(std::move(text));
    label->SetDepth(depth);
    // The height leaves 8 units beyond the font size: the default size of 24 gives a label 32
    // high.
    label->SetDimensions(width, fontSize + 8);
    label->SetFontSize(fontSize);
    return label;
}

Ref<engine::UISprite> AddSprite(const Ref<GameObject>& go, std::string sprite, int width, int height, int depth) {
    Ref<engine::UISprite> s = go->AddComponent<engine::UISprite>();
    s->SetSpriteName(std::move(sprite));
    s->SetDimensions(width, height);
    s->SetDepth(depth);
    return s;
}

Ref<GameObject> AddButton(const Ref<GameObject>& parent, std::string name, glm::vec3 position, int width, int height,
                          std::string caption, int depth, std::function<void()> onClick, int fontSize) {
    Ref<GameObject> go = Child(parent, std::move(name), position);
    AddSprite(go, "button", width, height, depth);
    go->AddComponent<engine::UIBoxCollider>();
    Ref<engine::UIButton> button = go->AddComponent<engine::UIButton>();
    button->onClick.Add(go.Get(), std::move(onClick));
    // The caption sits on a child node with a widget of its own, one depth above the sprite so
    // that the two never share a depth. It is 10 units narrower than the button: a width of 200
    // leaves 190 for the text.
    AddLabel(Child(go, "Label"), std::move(caption), depth + 1, width - 10, fontSize);
    return go;
}

Ref<GameObject> AddDisabledButton(const Ref<GameObject>& parent, std::string name, glm::vec3 position, int width,
                                  int height, std::string caption, int depth, int fontSize) {
    // The empty handler only fills AddButton's parameter; the steps below turn off the button and
    // its touch area.
    Ref<GameObject> go = AddButton(parent, std::move(name), position, width, height, std::move(caption), depth, [] {},
                                   fontSize);
    // AddButton has already set the "button" sprite, so the grey one must replace it afterwards.
    go->GetComponent<engine::UISprite>()->SetSpriteName("button_disabled");
    go->GetComponent<engine::UIButton>()->SetIsEnabled(false);
    // Nothing to press: the touch goes nowhere rather than into the button.
    go->GetComponent<engine::UIBoxCollider>()->SetEnabled(false);
    // The label is on the child "Label", not on the button's own node, hence the search through
    // the children.
    if (Ref<engine::UILabel> label = go->GetComponentInChildren<engine::UILabel>()) {
        label->SetColor({0.62f, 0.64f, 0.68f, 1.0f});
    }
    return go;
}

void AddDim(const Ref<GameObject>& dialog, int depth) {
    // Far larger than any screen the UI root makes: 21:9 landscape and
    // tall portrait alike.
    constexpr int kVeil = 6000;
    Ref<GameObject> dim = Child(dialog, "Dim");
    // One below the dialog's depth: a dialog at 20 gets its veil at 19, so the veil needs that
    // depth free.
    AddSprite(dim, "dim", kVeil, kVeil, depth - 1);
    dim->AddComponent<engine::UIBoxCollider>();
}

void AddShortcut(const Ref<GameObject>& button, engine::KeyCode key) {
    button->AddComponent<engine::UIKeyButton>()->mKey = key;
}

void Anchor(const Ref<GameObject>& go, framework::VkUIAnchor::Placement landscape,
            std::optional<framework::VkUIAnchor::Placement> portrait) {
    Ref<framework::VkUIAnchor> anchor = go->AddComponent<framework::VkUIAnchor>();
    anchor->mLandscape = landscape;
    // Stored as given: without a portrait placement the anchor's field stays empty rather than
    // copying the landscape one.
    anchor->mPortrait = portrait;
}

Ref<GameObject> AddUiRoot(std::string name, Ref<engine::Camera>* camera) {
    Ref<GameObject> root = GameObject::Create(std::move(name));
    Ref<engine::UIRoot> uiRoot = root->AddComponent<engine::UIRoot>();
    uiRoot->SetScalingStyle(engine::UIRoot::Scaling::Constrained);
    Ref<GameObject> cameraObject = Child(root, "Camera");
    Ref<engine::Camera> cam = cameraObject->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    // The camera sits at the root's origin, in the same plane as nodes with z = 0. A near plane
    // behind it keeps those nodes within the clip range of -10 to 10.
    cam->SetNearClipPlane(-10);
    cam->SetFarClipPlane(10);
    cam->SetDepth(10);
    cameraObject->AddComponent<engine::UICamera>();
    // The root's height follows the screen so the whole design shows.
    Ref<framework::VkUIRootScale> scale = root->AddComponent<framework::VkUIRootScale>();
    // The scale component works with this camera, so the camera has to be made before it.
    scale->mOverlayCamera = cam;
    root->AddComponent<framework::VkUITools>();
    // The out parameter is optional; callers that don't need the camera pass null.
    if (camera) *camera = cam;
    return root;
}

}  // namespace scenes::ui
