#include "engine/platform/device.h"
#include "engine/platform/device_language.h"
#include "engine/platform/network_reachability.h"

// What a browser says of its languages and its network: the language list
// the player set (navigator.languages) and whether it is online, over a
// mobile network where the browser tells (navigator.connection); and
// whether its main pointer is a finger (a phone or a tablet).

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace engine {

namespace {

// The list as "fr-FR,fr,en"; read anew only when the browser says it changed.
EM_JS(char*, tb_browser_languages, (), {
    if (Module.tbLanguages === undefined) {
        const read = () => {
            const list = navigator.languages && navigator.languages.length ? navigator.languages
                                                                            : [navigator.language || ""];
            Module.tbLanguages = list.join(",");
        };
        read();
        window.addEventListener("languagechange", read);
    }
    const size = lengthBytesUTF8(Module.tbLanguages) + 1;
    const text = _malloc(size);
    stringToUTF8(Module.tbLanguages, text, size);
    return text;
});

// 0 offline, 1 a mobile network, 2 any other.
EM_JS(int, tb_browser_network, (), {
    if (navigator.onLine === false) return 0;
    const c = navigator.connection;
    return c && c.type === "cellular" ? 1 : 2;
});

// Read once, and again only when the browser says the main pointer changed.
EM_JS(int, tb_browser_touch, (), {
    if (Module.tbTouch === undefined) {
        const media = (q) => window.matchMedia ? window.matchMedia(q) : {matches: false};
        const coarse = media("(pointer: coarse)");
        const fine = media("(pointer: fine)");
        const read = () => {
            Module.tbTouch = coarse.matches || (navigator.maxTouchPoints > 0 && !fine.matches) ? 1 : 0;
        };
        read();
        if (coarse.addEventListener) coarse.addEventListener("change", read);
    }
    return Module.tbTouch;
});

}  // namespace

bool SystemHasTouchScreen() { return tb_browser_touch() != 0; }

std::vector<DeviceLanguage> SystemDeviceLanguages() {
    char* text = tb_browser_languages();
    const std::string list = text ? text : "";
    std::free(text);
    std::vector<DeviceLanguage> languages;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string_view tag(list.data() + start, end - start);
        if (!tag.empty()) languages.push_back(LanguageFromLocale(tag));
        start = end + 1;
    }
    return languages;
}

NetworkReachability SystemNetworkReachability() {
    switch (tb_browser_network()) {
        case 0: return NetworkReachability::NotReachable;
        case 1: return NetworkReachability::ReachableViaCarrierDataNetwork;
        default: return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
}

}  // namespace engine
