/*
 * Turns an arena description into scene objects and adds the camera used after a death. BuildArena
 * walks the items once, drops those the arena rules refuse, and creates a named piece with a
 * marker component for each kind it knows; ground and bricks also get a collider with a matching
 * box to draw. On the way it gathers the extent of the ground and at the end passes it to
 * BulletMove as the arena's span. BuildSceneTemplate loads the file and runs both builders, and
 * RegisterSceneTemplate binds that to the scene's name.
 */
#include "scenes/scene_template.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "battle/bullet_move.h"
#include "battle/tank_actor.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/math/rotation.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "rules/arena_rules.h"
#include "world/arena_markers.h"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Ref;

constexpr std::string_view kTag = "scenes";

// Earth tones that stay apart from the tank colours seen from above.
constexpr engine::Color kGroundColour{0.36f, 0.42f, 0.30f, 1.0f};
constexpr engine::Color kBoxColour{0.55f, 0.45f, 0.35f, 1.0f};
constexpr engine::Color kRockColour{0.50f, 0.50f, 0.50f, 1.0f};
constexpr engine::Color kPillarColour{0.78f, 0.74f, 0.62f, 1.0f};
constexpr engine::Color kMarkerColour{1.0f, 1.0f, 1.0f, 0.5f};

Ref<engine::Transform> TransformOf(const Ref<GameObject>& go) { return Ref<engine::Transform>(&go->GetTransform()); }

glm::vec3 ToVec(const GSProto::PBVector3& v) { return {v.x(), v.y(), v.z()}; }

// A piece's collider and a renderer whose box is the collider's bounds.
void AddShape(const Ref<GameObject>& go, const GSProto::SceneItem& item, engine::Color boxColour) {
    // The value for a shape that no case below handles: a unit box is drawn and no collider is
    // added.
    glm::vec3 size{1.0f};
    engine::Color colour = boxColour;
    switch (item.ishapetype()) {
        case GSProto::enShape_Box: {
            size = {item.boxshape().x(), item.boxshape().y(), item.boxshape().z()};
            // The shape holds full edge lengths, not half extents, which is why BuildArena halves
            // them when it measures the ground.
            go->AddComponent<engine::BoxCollider>(engine::BoxCollider::Config{.size = size});
            break;
        }
        case GSProto::enShape_Sphere: {
            const float r = item.sphereshape().radius();
            go->AddComponent<engine::SphereCollider>(engine::SphereCollider::Config{.radius = r});
            size = glm::vec3(2.0f * r);
            // Replaces whatever colour the caller passed, so a sphere looks like rock in any role.
            // Capsules do the same with the pillar colour.
            colour = kRockColour;
            break;
        }
        case GSProto::enShape_Capsule: {
            const float r = item.capsuleshape().radius();
            const float h = item.capsuleshape().height();
            // The collider takes the height as given, while the drawn box is kept at least as tall
            // as the diameter: radius 1 with height 5 draws 2 x 5 x 2, and radius 1 with height 1
            // draws 2 x 2 x 2.
            go->AddComponent<engine::CapsuleCollider>(engine::CapsuleCollider::Config{
                .radius = r, .height = h, .direction = engine::CapsuleCollider::kDirectionY});
            // A height under the diameter leaves a sphere.
            size = {2.0f * r, std::max(std::abs(h), 2.0f * r), 2.0f * r};
            colour = kPillarColour;
            break;
        }
        default: break;  // refused by rules::CheckArenaItem
    }
    Ref<engine::Renderer> renderer = go->AddComponent<engine::Renderer>();
    renderer->SetLocalBox({}, size);
    renderer->SetColor(colour);
}

// Sets position and heading relative to the arena root. Collider and drawn box are both given in
// the piece's local space, so this one rotation turns them together. The angle is in radians, as
// its use with std::cos in BuildArena shows.
Ref<GameObject> Piece(const Ref<GameObject>& root, std::string name, const GSProto::SceneItem& item) {
    Ref<GameObject> go = GameObject::Create(std::move(name), TransformOf(root));
    go->GetTransform().SetLocalPosition(ToVec(item.pos()));
    go->GetTransform().SetLocalRotation(engine::HeadingRotation(item.rotation()));
    return go;
}

}  // namespace

// Returns the root even when no item could be used. The arena span is set on every call, so a
// value from an arena built earlier doesn't linger.
Ref<GameObject> BuildArena(const GSProto::GameScene& scene) {
    Ref<GameObject> root = GameObject::Create(std::string(kSceneTemplateRoot));
    // These count only accepted items, so the names run without gaps. A skipped item is logged by
    // its position in the file's list instead, starting at 1.
    int grounds = 0, bricks = 0, starts = 0, bullets = 0;
    // The ground's extent on the horizontal plane, for the longest flight.
    glm::vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (int i = 0; i < scene.szsceneitemlist_size(); ++i) {
        const GSProto::SceneItem& item = scene.szsceneitemlist(i);
        std::string error;
        // Checked before anything is created, so a refused item leaves no half-built object
        // behind.
        if (!rules::CheckArenaItem(item, error)) {
            engine::Log::Warning(kTag, "Arena Item Skipped|{}: {}", i + 1, error);
            continue;
        }
        switch (item.isceneitemtype()) {
            case GSProto::enSceneItem_Ground: {
                // The condition raises the counter before either name is formed, so the first
                // piece is plain "Ground" and the second "Ground2".
                Ref<GameObject> go = Piece(root, ++grounds == 1 ? "Ground" : "Ground" + std::to_string(grounds), item);
                go->AddComponent<world::SceneGround>()->ID = item.iscneid();
                AddShape(go, item, kGroundColour);
                // Only box grounds widen the extent. A ground of another shape is still built, but
                // adds nothing to the arena span.
                if (item.ishapetype() == GSProto::enShape_Box) {
                    // Half extents of the axis-aligned rectangle around the turned box. A 40 x 20
                    // ground gives (20, 10) unturned, (10, 20) after a quarter turn and about
                    // (21.2, 21.2) at 45 degrees. The absolute values keep the result positive for
                    // any heading.
                    const float c = std::fabs(std::cos(item.rotation())), sn = std::fabs(std::sin(item.rotation()));
                    const glm::vec2 half(c * item.boxshape().x() / 2 + sn * item.boxshape().z() / 2,
                                         sn * item.boxshape().x() / 2 + c * item.boxshape().z() / 2);
                    const glm::vec2 centre(item.pos().x(), item.pos().z());
                    // Several grounds merge into one enclosing rectangle, gaps between them
                    // included.
                    low = glm::min(low, centre - half);
                    high = glm::max(high, centre + half);
                }
                break;
            }
            case GSProto::enSceneItem_Brick: {
                Ref<GameObject> go = Piece(root, "Brick" + std::to_string(++bricks), item);
                go->AddComponent<world::SceneBrick>()->ID = item.iscneid();
                AddShape(go, item, kBoxColour);
                break;
            }
            case GSProto::enSceneItem_PlayerStart: {
                Ref<GameObject> go = Piece(root, "PlayerStart" + std::to_string(++starts), item);
                go->AddComponent<world::ScenePlayerStart>();
                // Seen only while the scene is authored: an arrow-long box along the start's heading.
                Ref<engine::Renderer> marker = go->AddComponent<engine::Renderer>();
                // Reaches from x = -0.5 to 1.5, so the longer end shows the way the start faces;
                // local +X is forward, as it is for the tanks.
                marker->SetLocalBox({0.5f, 0.05f, 0.0f}, {2.0f, 0.1f, 0.5f});
                marker->SetColor(kMarkerColour);
                break;
            }
            case GSProto::enSceneItem_Bullet: {
                // A bare marker with neither collider nor renderer, so it can't be seen or hit.
                Ref<GameObject> go = Piece(root, "BulletMarker" + std::to_string(++bullets), item);
                go->AddComponent<world::SceneBullet>();
                break;
            }
            default: break;
        }
    }
    // The span is the diagonal of the ground's rectangle: a single 40 x 30 ground gives 50.
    // Without a box ground, low keeps the largest float and high the lowest, the comparison fails
    // and the default is used. Testing x alone is enough because both axes are updated together.
    battle::BulletMove::SetArenaSpan(low.x <= high.x ? glm::length(high - low) : battle::BulletMove::kDefaultArenaSpan);
    engine::Log::Info(kTag, "arena: {} ground, {} bricks, {} starts", grounds, bricks, starts);
    return root;
}

// The name is the actor's own constant, so both sides agree on it. The camera is a child with a
// fixed offset: moving the outer object to a point moves the view there without changing its
// angle.
Ref<GameObject> BuildDeathCamera() {
    Ref<GameObject> go = GameObject::Create(battle::TankActor::kDeathCameraName);
    Ref<GameObject> cameraObject = GameObject::Create("Camera", TransformOf(go));
    cameraObject->GetTransform().SetLocalPosition({0.0f, kDeathCameraHeight, -kDeathCameraBack});
    // Same rule as for the tank's camera: atan2(20, 14) gives a pitch of about 55 degrees, aimed
    // at the parent's origin.
    cameraObject->GetTransform().SetLocalRotation(
        engine::QuatFromEuler(glm::degrees(std::atan2(kDeathCameraHeight, kDeathCameraBack)), 0.0f, 0.0f));
    Ref<engine::Camera> camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetFarClipPlane(200.0f);
    // Flagged as main but with the component disabled. Unlike in the tank template, the object
    // itself stays active, so enabling the component is enough to switch the view.
    camera->SetMainCamera(true);
    // The local tank's camera is the view while it lives; a death turns this one on.
    camera->SetEnabled(false);
    return go;
}

// The arena file is read on each run, so loading the scene again picks up its current content.
void BuildSceneTemplate(std::string_view arenaResource) {
    BuildArena(LoadArenaFile(arenaResource));
    BuildDeathCamera();
}

// The name is kept as a string inside the lambda. A captured string_view could outlive the text it
// points to, since the builder runs later; the view made for the call refers to the lambda's own
// copy.
void RegisterSceneTemplate(std::string arenaResource) {
    engine::SceneManager::RegisterScene(std::string(kSceneTemplateScene),
                                        [arenaResource] { BuildSceneTemplate(arenaResource); });
}

}  // namespace scenes
