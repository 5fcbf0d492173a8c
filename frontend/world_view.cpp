#include "frontend/world_view.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <variant>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_camera.h"

namespace frontend {

namespace {

using engine::Color;
using glm::vec2;
using glm::vec3;

constexpr int kCircleSegments = 28;
constexpr float kColliderAlpha = 0.35f;
const Color kColliderColor{0.55f, 0.6f, 0.62f, 1.0f};
// Where the light comes from: above, a little from the front left, so the
// three visible faces of a box read as three shades.
const vec3 kLightDir = glm::normalize(vec3(-0.35f, 1.0f, -0.55f));

// Corner i of a box has bit 0 for +x, bit 1 for +y, bit 2 for +z.
constexpr std::array<std::array<int, 4>, 6> kFaces = {{
    {0, 2, 6, 4},  // -x
    {1, 3, 7, 5},  // +x
    {0, 1, 5, 4},  // -y
    {2, 3, 7, 6},  // +y
    {0, 1, 3, 2},  // -z
    {4, 5, 7, 6},  // +z
}};

struct Sorted {
    float depth = 0.0f;
    DrawItem item;
    // Which drawn-through renderer the face belongs to; -1: none.
    int owner = -1;
};

// A renderer that stays in sight behind what stands in front of it: its
// outline on the canvas and the box around that.
struct ThroughShape {
    std::vector<vec2> outline;
    vec2 min{0.0f};
    vec2 max{0.0f};
};

const Color kThroughColor{1.0f, 1.0f, 1.0f, 0.85f};
constexpr float kOpaque = 0.9f;

Color Scaled(const Color& c, float k, float alpha) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f),
            alpha};
}

class Projector {
public:
    Projector(const engine::Camera& camera, int width, int height)
        : mCamera(camera), mProjection(camera), mHeight(height), mWidth(width) {
        const engine::Transform& t = camera.GetTransform();
        mEye = t.Position();
        mForward = t.Rotation() * vec3(0.0f, 0.0f, 1.0f);
        mUp = t.Rotation() * vec3(0.0f, 1.0f, 0.0f);
        mNear = std::max(camera.NearClipPlane(), 1e-3f);
        if (camera.Orthographic()) mNear = camera.NearClipPlane();
        mFar = camera.FarClipPlane();
    }

    float Depth(const vec3& p) const { return glm::dot(p - mEye, mForward); }
    bool Orthographic() const { return mCamera.Orthographic(); }
    const vec3& Eye() const { return mEye; }
    const vec3& Forward() const { return mForward; }
    const vec3& Up() const { return mUp; }
    float Near() const { return mNear; }
    float Far() const { return mFar; }

    vec2 ToCanvasPoint(const vec3& world) const {
        const vec3 s = mProjection.WorldToScreenPoint(world);
        return ToCanvas(s.x, s.y, mHeight);
    }

    // Keeps the part of a polygon in front of the near plane.
    std::vector<vec3> ClipNear(const std::vector<vec3>& in) const {
        std::vector<vec3> out;
        for (size_t i = 0; i < in.size(); ++i) {
            const vec3& a = in[i];
            const vec3& b = in[(i + 1) % in.size()];
            const float da = Depth(a) - mNear;
            const float db = Depth(b) - mNear;
            if (da >= 0.0f) out.push_back(a);
            if ((da >= 0.0f) != (db >= 0.0f)) out.push_back(a + (b - a) * (da / (da - db)));
        }
        return out;
    }

    // True when every point lies beyond one edge of the canvas.
    bool OffCanvas(const std::vector<vec2>& pts) const {
        const auto w = static_cast<float>(mWidth);
        const auto h = static_cast<float>(mHeight);
        bool left = true, right = true, top = true, bottom = true;
        for (const vec2& p : pts) {
            left = left && p.x < 0.0f;
            right = right && p.x > w;
            top = top && p.y < 0.0f;
            bottom = bottom && p.y > h;
        }
        return left || right || top || bottom;
    }

private:
    const engine::Camera& mCamera;
    engine::Camera::ScreenProjection mProjection;
    int mHeight;
    int mWidth;
    vec3 mEye{0.0f};
    vec3 mForward{0.0f, 0.0f, 1.0f};
    vec3 mUp{0.0f, 1.0f, 0.0f};
    float mNear = 0.3f;
    float mFar = 1000.0f;
};

void AddBox(const Projector& view, const std::array<vec3, 8>& corners, const Color& color, float alpha,
            std::vector<Sorted>& out) {
    vec3 center(0.0f);
    for (const vec3& c : corners) center += c * 0.125f;
    for (const auto& face : kFaces) {
        std::vector<vec3> poly;
        vec3 faceCenter(0.0f);
        for (int i : face) {
            poly.push_back(corners[static_cast<size_t>(i)]);
            faceCenter += corners[static_cast<size_t>(i)] * 0.25f;
        }
        const vec3 toFace = view.Orthographic() ? view.Forward() : faceCenter - view.Eye();
        const vec3 outward = faceCenter - center;
        const float len = glm::length(outward);
        vec3 normal;
        if (len > 1e-6f) {
            normal = outward / len;
            if (glm::dot(normal, toFace) >= 0.0f) continue;  // faces away
        } else {
            // A flat box has no inside: its face is seen from either side.
            const vec3 across = glm::cross(poly[1] - poly[0], poly[3] - poly[0]);
            if (glm::length(across) < 1e-12f) continue;
            normal = glm::normalize(across);
            if (glm::dot(normal, toFace) > 0.0f) normal = -normal;
        }
        poly = view.ClipNear(poly);
        if (poly.size() < 3) continue;
        float nearest = view.Depth(poly[0]);
        float farthest = nearest;
        DrawItem item;
        for (const vec3& p : poly) {
            const float d = view.Depth(p);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
            item.points.push_back(view.ToCanvasPoint(p));
        }
        if (nearest > view.Far() || view.OffCanvas(item.points)) continue;
        const float light = 0.5f + 0.5f * std::max(0.0f, glm::dot(normal, kLightDir));
        item.fill = Scaled(color, light, color.a * alpha);
        item.outline = Scaled(color, light * 0.55f, std::min(1.0f, color.a * alpha * 1.5f));
        out.push_back({farthest, std::move(item)});
    }
}

std::array<vec3, 8> BoxCorners(const glm::mat4& toWorld, const vec3& center, const vec3& size) {
    std::array<vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const vec3 local = center + size * vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        corners[static_cast<size_t>(i)] = vec3(toWorld * glm::vec4(local, 1.0f));
    }
    return corners;
}

// A world sphere's outline on the canvas; nothing when its centre is not
// in front of the near plane.
bool ProjectCircle(const Projector& view, const vec3& center, float radius, vec2& at, float& pixels) {
    if (view.Depth(center) < view.Near()) return false;
    at = view.ToCanvasPoint(center);
    pixels = glm::length(view.ToCanvasPoint(center + view.Up() * radius) - at);
    return std::isfinite(pixels);
}

void CirclePoints(vec2 at, float r, std::vector<vec2>& out) {
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kCircleSegments;
        out.push_back(at + r * vec2(std::cos(a), std::sin(a)));
    }
}

float Cross(vec2 o, vec2 a, vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Monotone chain: the convex hull of a capsule's two end circles.
std::vector<vec2> ConvexHull(std::vector<vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](vec2 a, vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) return pts;
    std::vector<vec2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0.0f) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

void AddRound(const Projector& view, const vec3& a, const vec3& b, float radius, const Color& color,
              std::vector<Sorted>& out) {
    vec2 pa, pb;
    float ra = 0, rb = 0;
    if (!ProjectCircle(view, a, radius, pa, ra) || !ProjectCircle(view, b, radius, pb, rb)) return;
    std::vector<vec2> pts;
    CirclePoints(pa, ra, pts);
    if (glm::length(pb - pa) > 0.5f || std::fabs(rb - ra) > 0.5f) CirclePoints(pb, rb, pts);
    DrawItem item;
    item.points = ConvexHull(std::move(pts));
    if (item.points.size() < 3 || view.OffCanvas(item.points)) return;
    item.fill = Scaled(color, 1.0f, color.a * kColliderAlpha);
    item.outline = Scaled(color, 0.55f, std::min(1.0f, color.a * kColliderAlpha * 2.0f));
    out.push_back({std::max(view.Depth(a), view.Depth(b)) + radius, std::move(item)});
}

// The outline of a box on the canvas: the hull of its corners, when all of
// them lie in front of the camera.
bool OutlineOf(const Projector& view, const std::array<vec3, 8>& corners, ThroughShape& out) {
    std::vector<vec2> pts;
    pts.reserve(corners.size());
    for (const vec3& c : corners) {
        if (view.Depth(c) < view.Near()) return false;
        pts.push_back(view.ToCanvasPoint(c));
    }
    out.outline = ConvexHull(std::move(pts));
    if (out.outline.size() < 3 || view.OffCanvas(out.outline)) return false;
    out.min = out.max = out.outline.front();
    for (const vec2& p : out.outline) {
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return true;
}

bool Overlaps(const std::vector<vec2>& points, const ThroughShape& shape) {
    if (points.empty()) return false;
    vec2 lo = points.front(), hi = points.front();
    for (const vec2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return lo.x < shape.max.x && hi.x > shape.min.x && lo.y < shape.max.y && hi.y > shape.min.y;
}

bool HasEnabledRenderer(const engine::GameObject& go) {
    for (const engine::Ref<engine::Renderer>& r : go.GetComponents<engine::Renderer>()) {
        if (r->Enabled()) return true;
    }
    return false;
}

// A bare collider takes the colour of the nearest renderer above it, so a
// tank's hull reads in the tank's colour.
Color ColliderColor(const engine::GameObject& go) {
    if (engine::Ref<engine::Renderer> r = go.GetComponentInParent<engine::Renderer>()) return r->GetColor();
    if (engine::Ref<engine::Renderer> r = go.GetComponentInChildren<engine::Renderer>()) return r->GetColor();
    return kColliderColor;
}

}  // namespace

engine::Ref<engine::Camera> WorldCamera() {
    engine::Ref<engine::Camera> chosen;
    for (const engine::Ref<engine::Camera>& camera : engine::Camera::AllCameras()) {
        if (!camera->GetGameObject().GetComponent<engine::UICamera>()) chosen = camera;
    }
    return chosen;
}

std::vector<DrawItem> ViewWorld(const engine::Camera& camera, int canvasWidth, int canvasHeight) {
    const Projector view(camera, canvasWidth, canvasHeight);
    std::vector<Sorted> shapes;

    std::vector<ThroughShape> through;
    for (const engine::Ref<engine::Renderer>& r : engine::Object::FindObjectsOfType<engine::Renderer>()) {
        if (!r->Enabled()) continue;
        const glm::mat4 toWorld = r->GetTransform().LocalToWorldMatrix();
        const std::array<vec3, 8> corners = BoxCorners(toWorld, r->LocalCenter(), r->LocalSize());
        const size_t first = shapes.size();
        AddBox(view, corners, r->GetColor(), 1.0f, shapes);
        if (!r->ShowsThroughOccluders() || shapes.size() == first) continue;
        ThroughShape shape;
        if (!OutlineOf(view, corners, shape)) continue;
        for (size_t i = first; i < shapes.size(); ++i) shapes[i].owner = static_cast<int>(through.size());
        through.push_back(std::move(shape));
    }

    for (const engine::Ref<engine::Collider>& c : engine::Object::FindObjectsOfType<engine::Collider>()) {
        const engine::GameObject& go = c->GetGameObject();
        if (!c->Enabled() || HasEnabledRenderer(go)) continue;
        const Color color = ColliderColor(go);
        const engine::Collider::WorldShape shape = c->GetWorldShape();
        if (const auto* box = std::get_if<engine::OrientedBox>(&shape)) {
            const glm::mat4 toWorld = glm::translate(glm::mat4(1.0f), box->center) * glm::mat4_cast(box->rotation);
            AddBox(view, BoxCorners(toWorld, vec3(0.0f), box->halfExtents * 2.0f), color, kColliderAlpha, shapes);
        } else if (const auto* sphere = std::get_if<engine::Sphere>(&shape)) {
            AddRound(view, sphere->center, sphere->center, sphere->radius, color, shapes);
        } else if (const auto* capsule = std::get_if<engine::Capsule>(&shape)) {
            AddRound(view, capsule->start, capsule->end, capsule->radius, color, shapes);
        }
    }

    std::stable_sort(shapes.begin(), shapes.end(), [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
    // A drawn-through shape that something painted after it covers shows
    // its outline on top of everything.
    std::vector<bool> covered(through.size(), false);
    std::vector<bool> painted(through.size(), false);
    for (const Sorted& s : shapes) {
        if (s.owner >= 0) {
            painted[static_cast<size_t>(s.owner)] = true;
            continue;
        }
        // See-through shapes (colliders, shields, flashes) hide nothing.
        if (s.item.fill.a < kOpaque) continue;
        for (size_t i = 0; i < through.size(); ++i) {
            if (painted[i] && !covered[i] && Overlaps(s.item.points, through[i])) covered[i] = true;
        }
    }
    std::vector<DrawItem> items;
    items.reserve(shapes.size() + through.size());
    for (Sorted& s : shapes) items.push_back(std::move(s.item));
    for (size_t i = 0; i < through.size(); ++i) {
        if (!covered[i]) continue;
        DrawItem item;
        item.points = std::move(through[i].outline);
        item.fill = Color::Clear();
        item.outline = kThroughColor;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace frontend
