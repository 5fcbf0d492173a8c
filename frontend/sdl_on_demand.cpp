// SDL, SDL_ttf and SDL_image are loaded when the frontend first calls them
// (a window, a picture or sound), not when the client starts: a headless
// run maps none of SDL's display, audio and image libraries, which cost
// most of a start. The client links no SDL library. Each SDL function the
// frontend (and its tests) calls is defined here under SDL's own
// declaration, so the compiler holds it to the header, and passes the call
// on to the library, loaded on first use. A function that is not here is an
// undefined reference at link time: add it beside the others.
//
// When a library cannot be loaded, its functions fail as SDL's own do (an
// error code, a null pointer, nothing to poll) and SDL_GetError says why.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The values index the array in Of, so a new library needs a larger array there, a name in Name
// and a place in LoadError's list.
enum class Lib { Sdl, Ttf, Image };

// The libraries' names as the dynamic loader knows them.
const char* Name(Lib lib) {
    switch (lib) {
        case Lib::Sdl:
            return "libSDL2-2.0.so.0";
        case Lib::Ttf:
            return "libSDL2_ttf-2.0.so.0";
        case Lib::Image:
            return "libSDL2_image-2.0.so.0";
    }
    return "";
}

// One library's load state. It is written once, inside call_once; an empty error after Handle has
// run means the library loaded. The handle is never closed, so function pointers taken from it
// stay valid for the life of the process.
struct Loaded {
    std::once_flag once;
    void* handle = nullptr;
    std::string error;
};

// A local static is built on first use, so a forwarder called during another file's static
// initialisation still finds it ready.
Loaded& Of(Lib lib) {
    static Loaded loaded[3];
    return loaded[static_cast<int>(lib)];
}

// The first caller loads the library while others wait. A failure is remembered as well: later
// calls get null without trying again.
void* Handle(Lib lib) {
    Loaded& l = Of(lib);
    std::call_once(l.once, [&] {
        // RTLD_NOW resolves the library's functions here, so one with missing symbols fails at
        // load and not in the middle of a later call. RTLD_LOCAL keeps its symbols out of the
        // lookups of libraries loaded afterwards.
        l.handle = ::dlopen(Name(lib), RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            // Read straight after the failed dlopen, because another dl call could replace or
            // clear the message.
            const char* why = ::dlerror();
            l.error = why ? why : std::string("cannot load ") + Name(lib);
        }
    });
    return l.handle;
}

// Why the first library that failed could not be loaded.
const char* LoadError() {
    // Handle is called first so that the error is settled before it is read. SDL leads the list:
    // if it failed, its reason is returned and the other two are not tried. The text lives in
    // static storage, so the pointer stays good.
    for (Lib lib : {Lib::Sdl, Lib::Ttf, Lib::Image}) {
        Handle(lib);
        if (!Of(lib).error.empty()) return Of(lib).error.c_str();
    }
    return "";
}

// Gives the library's function as a pointer of type Fn, or null when the library did not load or
// lacks the name. Fn must be the function's true type, since the cast from dlsym's result checks
// nothing; TB_FORWARD takes it from the header's declaration.
template <typename Fn>
Fn Find(Lib lib, const char* name) {
    void* h = Handle(lib);
    // dlsym with a handle searches that library and its dependencies, not this program, so it
    // finds the real function and not the forwarder of the same name.
    Fn fn = h ? reinterpret_cast<Fn>(::dlsym(h, name)) : nullptr;
    // SDL itself keeps the error of a library beside it that did not load.
    if (!fn && lib != Lib::Sdl) {
        // SDL_ttf and SDL_image report errors through SDL_GetError, so a failure of theirs is
        // stored in SDL. That loads SDL if need be; if SDL fails too, LoadError supplies the
        // reason instead.
        if (void* sdl = Handle(Lib::Sdl)) {
            if (auto set =
                    reinterpret_cast<decltype(&SDL_SetError)>(::dlsym(sdl, "SDL_SetError"))) {
                set("%s", h ? name : Of(lib).error.c_str());
            }
        }
    }
    return fn;
}

}  // namespace

// The library's own function, looked up once; without it, `fallback`.
#define TB_FORWARD(lib, name, fallback, ...)                    \
    static const auto real = Find<decltype(&name)>(lib, #name); \
    if (!real) return fallback;                                 \
    return real(__VA_ARGS__)

extern "C" {
// The pattern of all the forwarders: each has its own static pointer, filled on the first call
// under the language's thread-safe initialisation, and later calls go straight through it. The
// first call to any of them may therefore pause to load a library.
int IMG_Init(int flags) {
    TB_FORWARD(Lib::Image, IMG_Init, -1, flags);
}
// Null is also SDL_image's answer for a file it cannot read, so one check in the caller covers
// both cases.
SDL_Surface* IMG_Load(const char* file) {
    TB_FORWARD(Lib::Image, IMG_Load, nullptr, file);
}
int IMG_SavePNG(SDL_Surface* surface, const char* file) {
    TB_FORWARD(Lib::Image, IMG_SavePNG, -1, surface, file);
}
// A void function passes an empty fallback, which makes the macro's early exit a plain return. A
// caller gets no sign that nothing happened.
void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    TB_FORWARD(Lib::Sdl, SDL_CloseAudioDevice, , dev);
}
SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* src, Uint32 pixel_format, Uint32 flags) {
    TB_FORWARD(Lib::Sdl, SDL_ConvertSurfaceFormat, nullptr, src, pixel_format, flags);
}
SDL_Surface* SDL_CreateRGBSurfaceWithFormat(Uint32 flags, int width, int height, int depth,
                                            Uint32 format) {
    TB_FORWARD(Lib::Sdl, SDL_CreateRGBSurfaceWithFormat, nullptr, flags, width, height, depth,
               format);
}
SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int width, int height, int depth,
                                                int pitch, Uint32 format) {
    TB_FORWARD(Lib::Sdl, SDL_CreateRGBSurfaceWithFormatFrom, nullptr, pixels, width, height, depth,
               pitch, format);
}
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    TB_FORWARD(Lib::Sdl, SDL_CreateRenderer, nullptr, window, index, flags);
}
SDL_Renderer* SDL_CreateSoftwareRenderer(SDL_Surface* surface) {
    TB_FORWARD(Lib::Sdl, SDL_CreateSoftwareRenderer, nullptr, surface);
}
SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    TB_FORWARD(Lib::Sdl, SDL_CreateTexture, nullptr, renderer, format, access, w, h);
}
SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
    TB_FORWARD(Lib::Sdl, SDL_CreateTextureFromSurface, nullptr, renderer, surface);
}
// Null without the library, as when SDL cannot open a window; callers must stop there, since the
// calls that take a window need a real one.
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    TB_FORWARD(Lib::Sdl, SDL_CreateWindow, nullptr, title, x, y, w, h, flags);
}
// Doing nothing without SDL leaks nothing, because the creating functions here then returned null.
void SDL_DestroyRenderer(SDL_Renderer* renderer) {
    TB_FORWARD(Lib::Sdl, SDL_DestroyRenderer, , renderer);
}
void SDL_DestroyTexture(SDL_Texture* texture) {
    TB_FORWARD(Lib::Sdl, SDL_DestroyTexture, , texture);
}
void SDL_DestroyWindow(SDL_Window* window) {
    TB_FORWARD(Lib::Sdl, SDL_DestroyWindow, , window);
}
void SDL_FreeSurface(SDL_Surface* surface) {
    TB_FORWARD(Lib::Sdl, SDL_FreeSurface, , surface);
}
void SDL_FreeWAV(Uint8* audio_buf) {
    TB_FORWARD(Lib::Sdl, SDL_FreeWAV, , audio_buf);
}
// With no arguments to forward, the macro's last parameter is empty and the call becomes real().
const char* SDL_GetCurrentAudioDriver(void) {
    TB_FORWARD(Lib::Sdl, SDL_GetCurrentAudioDriver, nullptr);
}
const char* SDL_GetCurrentVideoDriver(void) {
    TB_FORWARD(Lib::Sdl, SDL_GetCurrentVideoDriver, nullptr);
}
// LoadError runs only when SDL's own function is missing, as the fallback is evaluated inside that
// branch. It never returns null, so the result can be printed as it is. With SDL loaded, the
// failures of the other two libraries show up here through Find.
const char* SDL_GetError(void) {
    TB_FORWARD(Lib::Sdl, SDL_GetError, LoadError());
}
// Null reads as a hint that was never set.
const char* SDL_GetHint(const char* name) {
    TB_FORWARD(Lib::Sdl, SDL_GetHint, nullptr, name);
}
// Without SDL this is null, where SDL itself would give an empty string for an unnamed key;
// KeyFromSdl tests for both.
const char* SDL_GetKeyName(SDL_Keycode key) {
    TB_FORWARD(Lib::Sdl, SDL_GetKeyName, nullptr, key);
}
int SDL_GetRendererInfo(SDL_Renderer* renderer, SDL_RendererInfo* info) {
    TB_FORWARD(Lib::Sdl, SDL_GetRendererInfo, -1, renderer, info);
}
// On the -1 fallback w and h are not written, so they may be read only after a 0.
int SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
    TB_FORWARD(Lib::Sdl, SDL_GetRendererOutputSize, -1, renderer, w, h);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    TB_FORWARD(Lib::Sdl, SDL_GetWindowSize, , window, w, h);
}
// The -1 lets start-up code treat a missing library like a subsystem that would not start, with
// the reason in SDL_GetError.
int SDL_InitSubSystem(Uint32 flags) {
    TB_FORWARD(Lib::Sdl, SDL_InitSubSystem, -1, flags);
}
// SDL_LoadWAV is a macro over this function and SDL_RWFromFile, which is why those two are
// forwarded and SDL_LoadWAV is not. On the fallback the output parameters are not written.
SDL_AudioSpec* SDL_LoadWAV_RW(SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8** audio_buf,
                              Uint32* audio_len) {
    TB_FORWARD(Lib::Sdl, SDL_LoadWAV_RW, nullptr, src, freesrc, spec, audio_buf, audio_len);
}
void SDL_LockAudioDevice(SDL_AudioDeviceID dev) {
    TB_FORWARD(Lib::Sdl, SDL_LockAudioDevice, , dev);
}
// 0 is never a valid device id for an opened device, so it marks failure; SoundPlayer::IsOpen
// relies on the same value.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowed_changes) {
    TB_FORWARD(Lib::Sdl, SDL_OpenAudioDevice, 0, device, iscapture, desired, obtained,
               allowed_changes);
}
void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    TB_FORWARD(Lib::Sdl, SDL_PauseAudioDevice, , dev, pause_on);
}
// 0 means no event is waiting, so a loop that polls until the queue is empty ends at once, and
// event is not written.
int SDL_PollEvent(SDL_Event* event) {
    TB_FORWARD(Lib::Sdl, SDL_PollEvent, 0, event);
}
// Like the other forwarders, it loads SDL if nothing has done so yet, even though there is then
// nothing to shut down.
void SDL_QuitSubSystem(Uint32 flags) {
    TB_FORWARD(Lib::Sdl, SDL_QuitSubSystem, , flags);
}
SDL_RWops* SDL_RWFromFile(const char* file, const char* mode) {
    TB_FORWARD(Lib::Sdl, SDL_RWFromFile, nullptr, file, mode);
}
// The int drawing functions here fall back to -1, SDL's own error code, while those that succeed
// return 0.
int SDL_RenderClear(SDL_Renderer* renderer) {
    TB_FORWARD(Lib::Sdl, SDL_RenderClear, -1, renderer);
}
int SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                    const SDL_FRect* dstrect) {
    TB_FORWARD(Lib::Sdl, SDL_RenderCopyF, -1, renderer, texture, srcrect, dstrect);
}
int SDL_RenderDrawLinesF(SDL_Renderer* renderer, const SDL_FPoint* points, int count) {
    TB_FORWARD(Lib::Sdl, SDL_RenderDrawLinesF, -1, renderer, points, count);
}
int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                       int num_vertices, const int* indices, int num_indices) {
    TB_FORWARD(Lib::Sdl, SDL_RenderGeometry, -1, renderer, texture, vertices, num_vertices, indices,
               num_indices);
}
void SDL_RenderPresent(SDL_Renderer* renderer) {
    TB_FORWARD(Lib::Sdl, SDL_RenderPresent, , renderer);
}
int SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels,
                         int pitch) {
    TB_FORWARD(Lib::Sdl, SDL_RenderReadPixels, -1, renderer, rect, format, pixels, pitch);
}
// SDL_FALSE is also what SDL returns when a hint was not set.
SDL_bool SDL_SetHint(const char* name, const char* value) {
    TB_FORWARD(Lib::Sdl, SDL_SetHint, SDL_FALSE, name, value);
}
SDL_bool SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    TB_FORWARD(Lib::Sdl, SDL_SetHintWithPriority, SDL_FALSE, name, value, priority);
}
int SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode blendMode) {
    TB_FORWARD(Lib::Sdl, SDL_SetRenderDrawBlendMode, -1, renderer, blendMode);
}
int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    TB_FORWARD(Lib::Sdl, SDL_SetRenderDrawColor, -1, renderer, r, g, b, a);
}
int SDL_SetSurfaceBlendMode(SDL_Surface* surface, SDL_BlendMode blendMode) {
    TB_FORWARD(Lib::Sdl, SDL_SetSurfaceBlendMode, -1, surface, blendMode);
}
int SDL_SetTextureAlphaMod(SDL_Texture* texture, Uint8 alpha) {
    TB_FORWARD(Lib::Sdl, SDL_SetTextureAlphaMod, -1, texture, alpha);
}
int SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode blendMode) {
    TB_FORWARD(Lib::Sdl, SDL_SetTextureBlendMode, -1, texture, blendMode);
}
int SDL_SetTextureColorMod(SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b) {
    TB_FORWARD(Lib::Sdl, SDL_SetTextureColorMod, -1, texture, r, g, b);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) {
    TB_FORWARD(Lib::Sdl, SDL_SetWindowSize, , window, w, h);
}
// The comma at the end of the macro's arguments supplies the empty fallback that a void function
// needs; there is nothing to forward after it.
void SDL_StartTextInput(void) {
    TB_FORWARD(Lib::Sdl, SDL_StartTextInput, );
}
void SDL_StopTextInput(void) {
    TB_FORWARD(Lib::Sdl, SDL_StopTextInput, );
}
void SDL_UnlockAudioDevice(SDL_AudioDeviceID dev) {
    TB_FORWARD(Lib::Sdl, SDL_UnlockAudioDevice, , dev);
}
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    TB_FORWARD(Lib::Sdl, SDL_UpdateTexture, -1, texture, rect, pixels, pitch);
}
// SDL_BlitSurface is a macro for this name, so code that calls it links against this forwarder.
int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
    TB_FORWARD(Lib::Sdl, SDL_UpperBlit, -1, src, srcrect, dst, dstrect);
}
// The fallback returns 0 and writes nothing to dst, not even the terminator.
size_t SDL_strlcpy(char* dst, const char* src, size_t maxlen) {
    TB_FORWARD(Lib::Sdl, SDL_strlcpy, 0, dst, src, maxlen);
}
void TTF_CloseFont(TTF_Font* font) {
    TB_FORWARD(Lib::Ttf, TTF_CloseFont, , font);
}
int TTF_FontAscent(const TTF_Font* font) {
    TB_FORWARD(Lib::Ttf, TTF_FontAscent, 0, font);
}
// 0 reads as a glyph the font lacks.
int TTF_GlyphIsProvided32(TTF_Font* font, Uint32 ch) {
    TB_FORWARD(Lib::Ttf, TTF_GlyphIsProvided32, 0, font, ch);
}
int TTF_Init(void) {
    TB_FORWARD(Lib::Ttf, TTF_Init, -1);
}
// Null without SDL_ttf, as for a font file that cannot be opened; the functions taking a font need
// a non-null one from here.
TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
    TB_FORWARD(Lib::Ttf, TTF_OpenFont, nullptr, file, ptsize);
}
void TTF_Quit(void) {
    TB_FORWARD(Lib::Ttf, TTF_Quit, );
}
// The surface belongs to the caller, who releases it with SDL_FreeSurface; null means there is
// nothing to draw or free.
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
    TB_FORWARD(Lib::Ttf, TTF_RenderUTF8_Blended, nullptr, font, text, fg);
}
}
