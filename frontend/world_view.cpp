/*
 * Turns renderer boxes and collider shapes into flat polygons and hands them over sorted. Build
 * makes one Projector per call, and AddBox and AddRound append canvas points straight to the draw
 * list while queuing a Face that holds a range of them. Only after the sort are the faces copied
 * out as draw items, so point order and painting order differ. A shape dropped late must cut its
 * points off the list again. The member vectors are scratch reused from call to call, so two Build
 * calls on one object must not overlap.
 */
#include "frontend/world_view.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace frontend {

namespace {

using engine::Color;
using glm::vec2;
using glm::vec3;

constexpr int kCircleSegments = 28;
// With a colour alpha of 1 a collider's fill gets 0.35, well below kOpaque, so it does not count
// as covering a drawn-through shape.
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

const Color kThroughColor{1.0f, 1.0f, 1.0f, 0.85f};
// The lowest fill alpha at which a face counts as hiding what was painted before it.
constexpr float kOpaque = 0.9f;

// Only the three colour channels are clamped. Alpha replaces the colour's own and passes through
// unchanged, so callers that multiply it up must cap it themselves.
Color Scaled(const Color& c, float k, float alpha) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f),
            alpha};
}

// The bit order of i has to match kFaces, which picks corners by index. Corner 5, for example, is
// bits 0 and 2: +x, -y, +z.
std::array<vec3, 8> BoxCorners(const glm::mat4& toWorld, const vec3& center, const vec3& size) {
    std::array<vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const vec3 local = center + size * vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        corners[static_cast<size_t>(i)] = vec3(toWorld * glm::vec4(local, 1.0f));
    }
    return corners;
}

// Appends without clearing, so two calls can gather both ends of a capsule. The last point stops
// one step short of the first, since polygons close themselves.
void CirclePoints(vec2 at, float r, std::vector<vec2>& out) {
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kCircleSegments;
        out.push_back(at + r * vec2(std::cos(a), std::sin(a)));
    }
}

// Twice the signed area of the triangle o, a, b: zero when the three are in line, and the sign
// tells the turn. (0,0), (1,0), (0,1) gives 1; swapping the last two gives -1.
float Cross(vec2 o, vec2 a, vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The box around points, as lo and hi.
void Extent(std::span<const vec2> points, vec2& lo, vec2& hi) {
    // Starts from the first point, so the span must not be empty.
    lo = hi = points.front();
    for (const vec2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

// A bare collider takes the colour of the nearest renderer above it, so a
// tank's hull reads in the tank's colour.
Color ColliderColor(const engine::GameObject& go) {
    if (engine::Ref<engine::Renderer> r = go.GetComponentInParent<engine::Renderer>()) return r->GetColor();
    if (engine::Ref<engine::Renderer> r = go.GetComponentInChildren<engine::Renderer>()) return r->GetColor();
    return kColliderColor;
}

}  // namespace

// Holds the camera by reference and copies its pose and planes once, so it is meant to live no
// longer than one Build, with the camera unchanged meanwhile.
class WorldView::Projector {
public:
    Projector(const engine::Camera& camera, int width, int height)
        : mCamera(camera), mProjection(camera), mHeight(height), mWidth(width) {
        const engine::Transform& t = camera.GetTransform();
        mEye = t.Position();
        mForward = t.Rotation() * vec3(0.0f, 0.0f, 1.0f);
        mUp = t.Rotation() * vec3(0.0f, 1.0f, 0.0f);
        // A perspective view divides by depth, so its near plane is kept above zero. An
        // orthographic view has no such divide and takes the camera's value as it is, even zero or
        // less.
        mNear = std::max(camera.NearClipPlane(), 1e-3f);
        if (camera.Orthographic()) mNear = camera.NearClipPlane();
        mFar = camera.FarClipPlane();
    }

    // Distance along the view direction, not from the eye: a point 3 to the side and 4 ahead has
    // depth 4. The near, far and sorting tests all use this measure.
    float Depth(const vec3& p) const { return glm::dot(p - mEye, mForward); }
    bool Orthographic() const { return mCamera.Orthographic(); }
    const vec3& Eye() const { return mEye; }
    const vec3& Forward() const { return mForward; }
    const vec3& Up() const { return mUp; }
    float Near() const { return mNear; }
    float Far() const { return mFar; }

    // Callers test depth first: in a perspective view, a point behind the eye would land mirrored
    // on the canvas.
    vec2 ToCanvasPoint(const vec3& world) const {
        const vec3 s = mProjection.WorldToScreenPoint(world);
        return ToCanvas(s.x, s.y, mHeight);
    }

    // The part of a polygon in front of the near plane, into `out`.
    void ClipNear(std::span<const vec3> in, std::vector<vec3>& out) const {
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const vec3& a = in[i];
            const vec3& b = in[(i + 1) % in.size()];
            const float da = Depth(a) - mNear;
            const float db = Depth(b) - mNear;
            if (da >= 0.0f) out.push_back(a);
            // An edge that crosses the plane adds the crossing point. With da = 1 and db = -3 it
            // lies 1/4 of the way from a to b. The signs differ here, so da - db cannot be zero. A
            // quad can come out with five points.
            if ((da >= 0.0f) != (db >= 0.0f)) out.push_back(a + (b - a) * (da / (da - db)));
        }
    }

    // True when every point lies beyond one edge of the canvas.
    bool OffCanvas(std::span<const vec2> pts) const {
        const auto w = static_cast<float>(mWidth);
        const auto h = static_cast<float>(mHeight);
        // Each flag survives only if all points are past that same edge. A shape lying diagonally
        // outside a corner may therefore be kept, which costs a little drawing but loses nothing
        // visible. An empty span counts as off the canvas.
        bool left = true, right = true, top = true, bottom = true;
        for (const vec2& p : pts) {
            left = left && p.x < 0.0f;
            right = right && p.x > w;
            top = top && p.y < 0.0f;
            bottom = bottom && p.y > h;
        }
        return left || right || top || bottom;
    }

    // A world sphere's outline on the canvas; nothing when its centre is
    // not in front of the near plane.
    bool ProjectCircle(const vec3& center, float radius, vec2& at, float& pixels) const {
        if (Depth(center) < Near()) return false;
        at = ToCanvasPoint(center);
        // The pixel radius is measured to a point one radius up from the centre. Up is at right
        // angles to the view direction, so that point has the centre's depth and passes the same
        // near test.
        pixels = glm::length(ToCanvasPoint(center + Up() * radius) - at);
        return std::isfinite(pixels);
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

// Each face that survives gets its own run of points and its own Face, so the faces of one box
// sort separately. The final fill alpha is the colour's own times the alpha argument.
void WorldView::AddBox(const Projector& view, const std::array<vec3, 8>& corners, const Color& color, float alpha,
                       DrawList& out) {
    // Each corner's depth and, when it is in front of the near plane, its
    // place on the canvas: a face with all four corners in front is drawn
    // from them as they are.
    std::array<float, 8> depth;
    // Entries for corners behind the near plane stay unset. They are read only when all eight
    // corners, or all four of a face, are in front.
    std::array<vec2, 8> onCanvas;
    int inFront = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        depth[i] = view.Depth(corners[i]);
        if (depth[i] - view.Near() >= 0.0f) {
            onCanvas[i] = view.ToCanvasPoint(corners[i]);
            ++inFront;
        }
    }
    // Nothing of it in front, or all of it in front and beyond the far
    // plane or one edge: no face would be drawn.
    if (inFront == 0) return;
    // The canvas test needs every corner projected, hence the count of 8. A box cut by the near
    // plane goes on to the tests per face.
    if (inFront == 8 && (std::all_of(depth.begin(), depth.end(), [&](float d) { return d > view.Far(); }) ||
                         view.OffCanvas(onCanvas))) {
        return;
    }

    vec3 center(0.0f);
    for (const vec3& c : corners) center += c * 0.125f;
    for (const auto& face : kFaces) {
        std::array<vec3, 4> poly;
        vec3 faceCenter(0.0f);
        bool whole = true;
        for (size_t k = 0; k < 4; ++k) {
            const auto i = static_cast<size_t>(face[k]);
            poly[k] = corners[i];
            faceCenter += corners[i] * 0.25f;
            whole = whole && depth[i] - view.Near() >= 0.0f;
        }
        // Parallel rays all run along the view direction; in perspective the ray to this face
        // starts at the eye, so the same face can be visible or hidden depending on where it
        // stands.
        const vec3 toFace = view.Orthographic() ? view.Forward() : faceCenter - view.Eye();
        const vec3 outward = faceCenter - center;
        const float len = glm::length(outward);
        vec3 normal;
        // In a rectangular box the line from its centre to a face's centre is that face's normal,
        // so the corner order in kFaces need not follow a winding rule.
        if (len > 1e-6f) {
            normal = outward / len;
            if (glm::dot(normal, toFace) >= 0.0f) continue;  // faces away
        } else {
            // A flat box has no inside: its face is seen from either side.
            const vec3 across = glm::cross(poly[1] - poly[0], poly[3] - poly[0]);
            // A face shrunk to a line or a point has no normal, and normalizing would divide by
            // zero.
            if (glm::length(across) < 1e-12f) continue;
            normal = glm::normalize(across);
            // Turned towards the viewer, so the shade is that of the side being seen.
            if (glm::dot(normal, toFace) > 0.0f) normal = -normal;
        }
        // Remembers where this face's points begin, both for its range and for cutting them off
        // again if it is dropped.
        const std::size_t first = out.points.size();
        float nearest = 0.0f;
        float farthest = 0.0f;
        if (whole) {
            nearest = farthest = depth[static_cast<size_t>(face[0])];
            for (const int i : face) {
                nearest = std::min(nearest, depth[static_cast<size_t>(i)]);
                farthest = std::max(farthest, depth[static_cast<size_t>(i)]);
                out.points.push_back(onCanvas[static_cast<size_t>(i)]);
            }
        } else {
            view.ClipNear(poly, mClip);
            // Fewer than three points make no polygon. Nothing has been added to the list yet, so
            // there is nothing to undo.
            if (mClip.size() < 3) continue;
            nearest = farthest = view.Depth(mClip[0]);
            for (const vec3& p : mClip) {
                const float d = view.Depth(p);
                nearest = std::min(nearest, d);
                farthest = std::max(farthest, d);
                out.points.push_back(view.ToCanvasPoint(p));
            }
        }
        // Taken only after the last push_back, which may move the list's storage.
        const std::span<const vec2> points(out.points.data() + first, out.points.size() - first);
        // The far plane drops a face only when its nearest point is beyond it; a face that
        // straddles the plane is kept whole.
        if (nearest > view.Far() || view.OffCanvas(points)) {
            out.points.resize(first);
            continue;
        }
        // Runs from 0.5 for a face turned from the light to 1 for one facing it. An upward face
        // gets about 0.92, a -z face about 0.73 and a +x face 0.5.
        const float light = 0.5f + 0.5f * std::max(0.0f, glm::dot(normal, kLightDir));
        Face& f = mFaces.emplace_back();
        f.depth = farthest;
        // Read after the face is added, so the numbers start at 1 and no two faces share one.
        f.order = static_cast<std::uint32_t>(mFaces.size());
        f.item.first = static_cast<std::uint32_t>(first);
        f.item.count = static_cast<std::uint32_t>(points.size());
        f.item.fill = Scaled(color, light, color.a * alpha);
        // The outline is darker and denser than the fill: at a fill alpha of 0.35 it gets 0.525,
        // and an opaque face is capped at 1.
        f.item.outline = Scaled(color, light * 0.55f, std::min(1.0f, color.a * alpha * 1.5f));
    }
}

// Monotone chain: the convex hull of a capsule's two end circles, or of a
// box's corners.
void WorldView::HullInto(DrawList& out) {
    // Sorts mHullIn in place, so its order is lost to the caller. Points that are all equal or all
    // in line yield fewer than three hull points, which both callers reject.
    std::vector<vec2>& pts = mHullIn;
    std::sort(pts.begin(), pts.end(), [](vec2 a, vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) {
        out.points.insert(out.points.end(), pts.begin(), pts.end());
        return;
    }
    std::vector<vec2>& hull = mHull;
    // Room for both passes at their longest; k, not the vector's size, says how much is in use.
    hull.resize(2 * pts.size());
    size_t k = 0;
    // First pass, left to right. A point that makes no strict turn is popped, which also removes
    // duplicates and points in the middle of an edge.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    // Second pass, back from the last point but one. The lower bound keeps it from popping points
    // that belong to the finished first chain.
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0.0f) --k;
        hull[k++] = pts[i - 1];
    }
    // The second pass ends on the starting point again, so the last entry is left out. A unit
    // square with an extra point at its middle ends with k = 5 and gives its 4 corners.
    out.points.insert(out.points.end(), hull.begin(), hull.begin() + static_cast<std::ptrdiff_t>(k - 1));
}

// A sphere comes in with a and b equal. The shape is skipped whole when either end's centre is
// nearer than the near plane, as round outlines are not clipped.
void WorldView::AddRound(const Projector& view, const vec3& a, const vec3& b, float radius, const Color& color,
                         DrawList& out) {
    vec2 pa, pb;
    float ra = 0, rb = 0;
    if (!view.ProjectCircle(a, radius, pa, ra) || !view.ProjectCircle(b, radius, pb, rb)) return;
    mHullIn.clear();
    CirclePoints(pa, ra, mHullIn);
    // When both circles agree within half a pixel the second adds nothing visible, so a sphere
    // sends 28 points to the hull instead of 56.
    if (glm::length(pb - pa) > 0.5f || std::fabs(rb - ra) > 0.5f) CirclePoints(pb, rb, mHullIn);
    const std::size_t first = out.points.size();
    HullInto(out);
    const std::span<const vec2> points(out.points.data() + first, out.points.size() - first);
    if (points.size() < 3 || view.OffCanvas(points)) {
        out.points.resize(first);
        return;
    }
    Face& f = mFaces.emplace_back();
    // The farthest point along the view, to match the depth AddBox stores. Ends at depths 10 and
    // 12 with radius 0.5 give 12.5.
    f.depth = std::max(view.Depth(a), view.Depth(b)) + radius;
    f.order = static_cast<std::uint32_t>(mFaces.size());
    f.item.first = static_cast<std::uint32_t>(first);
    f.item.count = static_cast<std::uint32_t>(points.size());
    f.item.fill = Scaled(color, 1.0f, color.a * kColliderAlpha);
    f.item.outline = Scaled(color, 0.55f, std::min(1.0f, color.a * kColliderAlpha * 2.0f));
}

// The outline of a box on the canvas: the hull of its corners, when all of
// them lie in front of the camera.
bool WorldView::OutlineOf(const Projector& view, const std::array<vec3, 8>& corners, DrawList& out,
                          ThroughShape& shape) {
    // Corners gather in scratch first, so giving up at one behind the near plane leaves the draw
    // list untouched.
    mHullIn.clear();
    for (const vec3& c : corners) {
        if (view.Depth(c) < view.Near()) return false;
        mHullIn.push_back(view.ToCanvasPoint(c));
    }
    const std::size_t first = out.points.size();
    HullInto(out);
    const std::span<const vec2> points(out.points.data() + first, out.points.size() - first);
    if (points.size() < 3 || view.OffCanvas(points)) {
        out.points.resize(first);
        return false;
    }
    shape.first = static_cast<std::uint32_t>(first);
    shape.count = static_cast<std::uint32_t>(points.size());
    // The extent is kept for the quick overlap test in Build.
    Extent(points, shape.min, shape.max);
    return true;
}

// Adds to whatever the list already holds. Ranges count from the start of its points, so earlier
// points must stay in place until drawing is done.
void WorldView::Build(const engine::Camera& camera, const SceneScan& scan, int canvasWidth, int canvasHeight,
                      DrawList& out) {
    const Projector view(camera, canvasWidth, canvasHeight);
    mFaces.clear();
    mThrough.clear();

    for (engine::Renderer* r : scan.Renderers()) {
        const glm::mat4 toWorld = r->GetTransform().LocalToWorldMatrix();
        const std::array<vec3, 8> corners = BoxCorners(toWorld, r->LocalCenter(), r->LocalSize());
        // The faces from here on belong to this renderer. If AddBox adds none, there is nothing to
        // keep in sight.
        const size_t first = mFaces.size();
        AddBox(view, corners, r->GetColor(), 1.0f, out);
        if (!r->ShowsThroughOccluders() || mFaces.size() == first) continue;
        ThroughShape shape;
        // Without an outline the faces keep owner -1 and count as ordinary ones, able to cover
        // other shapes.
        if (!OutlineOf(view, corners, out, shape)) continue;
        // The index the shape is about to get, so this must come before the push_back.
        for (size_t i = first; i < mFaces.size(); ++i) mFaces[i].owner = static_cast<int>(mThrough.size());
        mThrough.push_back(shape);
    }

    for (engine::Collider* c : scan.Colliders()) {
        const Color color = ColliderColor(c->GetGameObject());
        const engine::Collider::WorldShape shape = c->GetWorldShape();
        if (const auto* box = std::get_if<engine::OrientedBox>(&shape)) {
            const glm::mat4 toWorld = glm::translate(glm::mat4(1.0f), box->center) * glm::mat4_cast(box->rotation);
            // The matrix carries no scale, since the extents are already in world units; they are
            // doubled because BoxCorners expects full sizes.
            AddBox(view, BoxCorners(toWorld, vec3(0.0f), box->halfExtents * 2.0f), color, kColliderAlpha, out);
        } else if (const auto* sphere = std::get_if<engine::Sphere>(&shape)) {
            AddRound(view, sphere->center, sphere->center, sphere->radius, color, out);
        } else if (const auto* capsule = std::get_if<engine::Capsule>(&shape)) {
            AddRound(view, capsule->start, capsule->end, capsule->radius, color, out);
        }
    }

    // Far to near; among equal depths, in the order they were found.
    std::sort(mFaces.begin(), mFaces.end(), [](const Face& a, const Face& b) {
        // std::sort does not keep equal elements in place, so the order number settles ties and
        // stops coplanar faces from swapping between frames.
        return a.depth > b.depth || (a.depth == b.depth && a.order < b.order);
    });
    // A drawn-through shape that something painted after it covers shows
    // its outline on top of everything.
    mCovered.assign(mThrough.size(), 0);
    mPainted.assign(mThrough.size(), 0);
    // Walks the faces in painting order: a shape can be covered only once one of its own faces has
    // been painted. Faces with an owner are passed over as covers, even for another drawn-through
    // shape.
    for (const Face& f : mFaces) {
        if (f.owner >= 0) {
            mPainted[static_cast<size_t>(f.owner)] = 1;
            continue;
        }
        // See-through shapes (colliders, shields, flashes) hide nothing.
        if (f.item.fill.a < kOpaque || mThrough.empty()) continue;
        vec2 lo, hi;
        Extent(out.PointsOf(f.item), lo, hi);
        for (size_t i = 0; i < mThrough.size(); ++i) {
            const ThroughShape& t = mThrough[i];
            // Compares bounding boxes, not the polygons, so a near miss at a slanted edge can
            // still count as cover. Boxes that merely touch do not: with hi.x = 40 and t.min.x =
            // 40 the test fails.
            if (mPainted[i] && !mCovered[i] && lo.x < t.max.x && hi.x > t.min.x && lo.y < t.max.y && hi.y > t.min.y) {
                mCovered[i] = 1;
            }
        }
    }
    out.items.reserve(out.items.size() + mFaces.size() + mThrough.size());
    for (const Face& f : mFaces) out.items.push_back(f.item);
    // These come after all faces, which puts the outlines on top. They reuse the points OutlineOf
    // stored; an uncovered shape's points simply stay undrawn.
    for (size_t i = 0; i < mThrough.size(); ++i) {
        if (!mCovered[i]) continue;
        DrawItem& item = out.items.emplace_back();
        item.first = mThrough[i].first;
        item.count = mThrough[i].count;
        item.fill = Color::Clear();
        item.outline = kThroughColor;
    }
}

}  // namespace frontend
