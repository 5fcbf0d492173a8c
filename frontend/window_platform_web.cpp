#include "frontend/window_platform.h"

// The page's window is its canvas. It is drawn at the device's pixel
// ratio, keys are taken from it alone (SDL would otherwise take them from
// the whole page, the page's own text fields included), and on a touch
// device every text field of the game on screen gets a real text field of
// the page over it: a tap there is the browser's own, so the phone opens its
// keyboard, and what is typed goes into the game's field as it is typed.
// Return there is the game's Return key (on the login screen: join).
//
// NOTE: a field covered by something drawn over it (a message box) gets no
// page field, or the page's field would take the taps meant for the box.

#include <emscripten.h>

#include <glm/vec3.hpp>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/device.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_widget.h"

namespace frontend {

namespace {

// Places page field `slot` over a rectangle of the canvas (CSS pixels, top
// left origin) showing `value`, unless the player is typing in it.
EM_JS(void, tb_field_place, (int slot, double x, double y, double w, double h, int maxLength, const char* value), {
    const fields = Module.tbFields || (Module.tbFields = []);
    let el = fields[slot];
    if (!el) {
        el = document.createElement("input");
        el.type = "text";
        el.className = "tb-field";
        el.autocomplete = "off";
        el.spellcheck = false;
        el.setAttribute("autocapitalize", "off");
        el.setAttribute("enterkeyhint", "done");
        el.tbPending = null;
        el.tbSubmit = false;
        el.addEventListener("input", () => { el.tbPending = el.value; });
        // A name the game made up is there to be replaced.
        el.addEventListener("focus", () => el.select());
        el.addEventListener("keydown", (event) => {
            if (event.key === "Enter") {
                el.tbPending = el.value;
                el.tbSubmit = true;
                el.blur();
            }
            event.stopPropagation();
        });
        document.body.appendChild(el);
        fields[slot] = el;
    }
    const text = UTF8ToString(value);
    if (document.activeElement !== el && el.tbPending === null && el.value !== text) el.value = text;
    if (maxLength > 0) el.maxLength = maxLength;
    else el.removeAttribute("maxLength");
    el.style.left = x + "px";
    el.style.top = y + "px";
    el.style.width = w + "px";
    el.style.height = h + "px";
    el.style.fontSize = Math.max(10, h * 0.42) + "px";
    el.style.display = "block";
});

// Hides the page fields from `slot` on; a hidden field is not typed in.
EM_JS(void, tb_field_hide_from, (int slot), {
    const fields = Module.tbFields || [];
    for (let i = slot; i < fields.length; ++i) {
        if (fields[i].style.display !== "none") {
            if (document.activeElement === fields[i]) fields[i].blur();
            fields[i].style.display = "none";
        }
    }
});

// What was typed into `slot` since the last call (or null), and whether
// Return was pressed.
EM_JS(char*, tb_field_take, (int slot, int* submit), {
    const el = (Module.tbFields || [])[slot];
    if (!el || el.tbPending === null) {
        HEAP32[submit >> 2] = 0;
        return 0;
    }
    const text = el.tbPending;
    HEAP32[submit >> 2] = el.tbSubmit ? 1 : 0;
    el.tbPending = null;
    el.tbSubmit = false;
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

EM_JS(double, tb_css_pixel_ratio, (), { return window.devicePixelRatio || 1; });

struct ScreenBox {
    float left, top, width, height;  // canvas pixels, top left origin
};

std::optional<ScreenBox> FieldBox(const engine::UIInput& input, int canvasHeight) {
    const engine::GameObject& go = input.GetGameObject();
    const engine::Ref<engine::UIWidget> widget = go.GetComponent<engine::UIWidget>();
    const engine::Ref<engine::UICamera> camera = engine::UICamera::ForObject(go);
    if (!widget || !camera) return std::nullopt;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const glm::vec3& corner : widget->WorldCorners()) {
        const glm::vec3 p = camera->WorldToScreen(corner);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (maxX <= minX || maxY <= minY) return std::nullopt;
    // Nothing drawn over the field's middle.
    const engine::Ref<engine::GameObject> top = engine::UICamera::Raycast({(minX + maxX) / 2, (minY + maxY) / 2});
    if (!top || !top->GetTransform().IsChildOf(go.GetTransform())) return std::nullopt;
    return ScreenBox{minX, static_cast<float>(canvasHeight) - maxY, maxX - minX, maxY - minY};
}

// A Return typed in a page field, pressed this frame and let go the next.
bool gReturnHeld = false;
// Page fields shown after the last frame; those from this many on are hidden.
int gShownFields = 0;

}  // namespace

Uint32 PlatformWindowFlags() { return SDL_WINDOW_ALLOW_HIGHDPI; }

void PreparePlatformWindow() { SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas"); }

void AfterPlatformFrame(int, int height, const std::vector<engine::UIInput*>& inputs) {
    if (gReturnHeld) {
        engine::Input::InjectKey(engine::KeyCode::Return, false);
        gReturnHeld = false;
    }
    int slot = 0;
    if (engine::Device::HasTouchScreen()) {
        double ratio = 0.0;
        for (engine::UIInput* input : inputs) {
            if (!input->IsActiveAndEnabled()) continue;
            const std::optional<ScreenBox> box = FieldBox(*input, height);
            if (!box) continue;
            if (ratio == 0.0) ratio = tb_css_pixel_ratio();
            int submit = 0;
            if (char* typed = tb_field_take(slot, &submit)) {
                input->SetValue(typed);
                std::free(typed);
            }
            tb_field_place(slot, box->left / ratio, box->top / ratio, box->width / ratio, box->height / ratio,
                           input->CharacterLimit(), input->Value().c_str());
            if (submit && !gReturnHeld) {
                engine::Input::InjectKey(engine::KeyCode::Return, true);
                gReturnHeld = true;
            }
            ++slot;
        }
    }
    // A battle has no fields: no call into the page at all.
    if (slot < gShownFields) tb_field_hide_from(slot);
    gShownFields = slot;
}

void ClosePlatformWindow() {
    tb_field_hide_from(0);
    gShownFields = 0;
}

}  // namespace frontend
