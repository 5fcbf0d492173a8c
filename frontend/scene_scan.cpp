/*
 * Scan walks the loaded scenes once and sorts their components into per-kind lists; the other
 * queries only read those lists, so their answers are as old as the last Scan. KindOf turns a
 * component's dynamic type into a bit mask, and its cache is the one thing that outlives a scan.
 * WidgetOf relies on the address order Scan leaves in mWidgets, while DrawList filters and sorts
 * the full widget list on each call.
 */
#include "frontend/scene_scan.h"

#include <algorithm>

#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace frontend {

// Binary search in mKinds, which is sorted by type_info address. The bits add up when a type
// passes several casts: a widget that is also a sprite gives 32 + 64 = 96.
std::uint8_t SceneScan::KindOf(const engine::Component& component) {
    const std::type_info* type = &typeid(component);
    const auto byType = [](const auto& entry, const std::type_info* t) { return entry.first < t; };
    auto it = std::lower_bound(mKinds.begin(), mKinds.end(), type, byType);
    if (it != mKinds.end() && it->first == type) return it->second;
    const engine::Component* c = &component;
    std::uint8_t kind = 0;
    if (dynamic_cast<const engine::Camera*>(c)) kind |= kCamera;
    if (dynamic_cast<const engine::UICamera*>(c)) kind |= kUiCamera;
    if (dynamic_cast<const engine::Renderer*>(c)) kind |= kRenderer;
    if (dynamic_cast<const engine::Collider*>(c)) kind |= kCollider;
    if (dynamic_cast<const engine::UIInput*>(c)) kind |= kInput;
    if (dynamic_cast<const engine::UIWidget*>(c)) kind |= kWidget;
    if (dynamic_cast<const engine::UISprite*>(c)) kind |= kSprite;
    if (dynamic_cast<const engine::UILabel*>(c)) kind |= kLabel;
    // The search position is also the insertion point that keeps mKinds sorted. A kind of 0 is
    // stored too, so types of no interest are cast only once.
    mKinds.insert(it, {type, kind});
    return kind;
}

// Rebuilds each list but mKinds, since a type's kind does not change between scans.
void SceneScan::Scan() {
    mCameras.clear();
    mWorldCamera = nullptr;
    mRenderers.clear();
    mColliders.clear();
    mInputs.clear();
    mWidgets.clear();
    mAllWidgets.clear();
    for (engine::GameObject* go : engine::detail::LoadedObjects(engine::FindInactive::Exclude)) {
        bool hasEnabledRenderer = false;
        engine::UICamera* ui = nullptr;
        engine::UIWidget* widget = nullptr;
        // Marks where this object's entries begin in the shared lists, for the fix-ups after the
        // component loop.
        const std::size_t firstCamera = mCameras.size();
        const std::size_t firstCollider = mColliders.size();
        for (const std::unique_ptr<engine::Component>& owned : go->Components()) {
            engine::Component* c = owned.get();
            if (c->IsDestroyed()) continue;
            // The kind is the dynamic type's, so the casts down are sound.
            const std::uint8_t kind = KindOf(*c);
            if (kind == 0) continue;
            if (kind & kCamera) {
                auto* camera = static_cast<engine::Camera*>(c);
                // The UI camera stays null for now, as it may come later among the object's
                // components.
                if (camera->Enabled()) mCameras.push_back({camera, nullptr});
            }
            // Taken without an Enabled test: a disabled UI camera still keeps its camera from
            // counting as a world camera.
            if ((kind & kUiCamera) && !ui) ui = static_cast<engine::UICamera*>(c);
            if (kind & kRenderer) {
                auto* renderer = static_cast<engine::Renderer*>(c);
                if (renderer->Enabled()) {
                    hasEnabledRenderer = true;
                    mRenderers.push_back(renderer);
                }
            }
            if (kind & kCollider) {
                auto* collider = static_cast<engine::Collider*>(c);
                if (collider->Enabled()) mColliders.push_back(collider);
            }
            if (kind & kInput) mInputs.push_back(static_cast<engine::UIInput*>(c));
            if (kind & kWidget) {
                auto* w = static_cast<engine::UIWidget*>(c);
                mAllWidgets.push_back(w);
                if (!widget) widget = w;
            }
        }
        for (std::size_t i = firstCamera; i < mCameras.size(); ++i) mCameras[i].ui = ui;
        // An object's renderers stand for its colliders.
        if (hasEnabledRenderer) mColliders.resize(firstCollider);
        if (widget) mWidgets.emplace_back(go, widget);
    }
    std::stable_sort(mCameras.begin(), mCameras.end(), [](const CameraEntry& a, const CameraEntry& b) {
        return a.camera->Depth() < b.camera->Depth();
    });
    // Must follow the sort: the last match wins, which is the world camera with the greatest
    // depth.
    for (const CameraEntry& entry : mCameras) {
        if (!entry.ui) mWorldCamera = entry.camera;
    }
    // Pairs compare by object address first, the order WidgetOf searches by.
    std::sort(mWidgets.begin(), mWidgets.end());
}

bool SceneScan::AnyInputSelected() const {
    return std::any_of(mInputs.begin(), mInputs.end(), [](const engine::UIInput* in) { return in->IsSelected(); });
}

// Inactive objects never reach mAllWidgets, so only the widget's own enabled flag is tested here.
// Serial settles equal depths, as std::sort does not keep their order.
void SceneScan::DrawList(const engine::GameObject& root, std::vector<engine::UIWidget*>& out) const {
    out.clear();
    const engine::Transform& top = root.GetTransform();
    for (engine::UIWidget* w : mAllWidgets) {
        if (w->Enabled() && w->GetTransform().IsChildOf(top)) out.push_back(w);
    }
    std::sort(out.begin(), out.end(), [](const engine::UIWidget* a, const engine::UIWidget* b) {
        if (a->Depth() != b->Depth()) return a->Depth() < b->Depth();
        return a->Serial() < b->Serial();
    });
}

// An object without a widget has no entry, so the search stops at a neighbour or the end; the
// address check turns both into null.
engine::UIWidget* SceneScan::WidgetOf(const engine::GameObject& go) const {
    const auto it = std::lower_bound(mWidgets.begin(), mWidgets.end(), &go,
                                     [](const auto& entry, const engine::GameObject* g) { return entry.first < g; });
    return it != mWidgets.end() && it->first == &go ? it->second : nullptr;
}

}  // namespace frontend
