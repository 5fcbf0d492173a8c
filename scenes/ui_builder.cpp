/*
 * Assembles user-interface object trees from engine components. Child makes a named object under a
 * parent, AddLabel and AddSprite attach a widget to an object that already exists, and AddButton
 * combines all three. AddUiRoot makes the top object a screen hangs from, with the camera that
 * draws it. No state is kept between calls, so callers hold on to the returned references to
 * adjust things afterwards.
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
    Ref<GameObject> go = GameObject::Create(std::move(name), TransformOf(parent));
    go->GetTransform().SetLocalPosition(position);
    return go;
}

// The box is 8 taller than the font, so the default size of 24 gives a label 32 high.
Ref<engine::UILabel> AddLabel(const Ref<GameObject>& go, std::string text, int depth, int width, int fontSize) {
    Ref<engine::UILabel> label = go->AddComponent<engine::UILabel>();
    label->SetText(std::move(text));
    label->SetDepth(depth);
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

// Sprite, touch area and click handler share one object, which is the one returned. The caption
// sits on a child one depth higher so that it draws over the sprite, and is 10 narrower: a
// 200-wide button gets a 190-wide caption.
Ref<GameObject> AddButton(const Ref<GameObject>& parent, std::string name, glm::vec3 position, int width, int height,
                          std::string caption, int depth, std::function<void()> onClick) {
    Ref<GameObject> go = Child(parent, std::move(name), position);
    AddSprite(go, "button", width, height, depth);
    go->AddComponent<engine::UIBoxCollider>();
    Ref<engine::UIButton> button = go->AddComponent<engine::UIButton>();
    button->onClick.Add(go.Get(), std::move(onClick));
    AddLabel(Child(go, "Label"), std::move(caption), depth + 1, width - 10);
    return go;
}

// Pass the object AddButton returned, since that one holds the UIButton; the caption child does
// not.
void AddShortcut(const Ref<GameObject>& button, engine::KeyCode key) {
    button->AddComponent<engine::UIKeyButton>()->mKey = key;
}

Ref<GameObject> AddUiRoot(std::string name, Ref<engine::Camera>* camera) {
    Ref<GameObject> root = GameObject::Create(std::move(name));
    Ref<engine::UIRoot> uiRoot = root->AddComponent<engine::UIRoot>();
    uiRoot->SetScalingStyle(engine::UIRoot::Scaling::Constrained);
    Ref<GameObject> cameraObject = Child(root, "Camera");
    Ref<engine::Camera> cam = cameraObject->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    // An orthographic view may begin behind the camera. The camera sits at its parent's origin, so
    // a range of -10 to 10 keeps widgets at its own z of 0 inside the view.
    cam->SetNearClipPlane(-10);
    cam->SetFarClipPlane(10);
    cam->SetDepth(10);
    cameraObject->AddComponent<engine::UICamera>();
    // The root's height follows the screen so the whole design shows.
    Ref<framework::VkUIRootScale> scale = root->AddComponent<framework::VkUIRootScale>();
    scale->mOverlayCamera = cam;
    root->AddComponent<framework::VkUITools>();
    if (camera) *camera = cam;
    return root;
}

}  // namespace scenes::ui
