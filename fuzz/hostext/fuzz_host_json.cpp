// Feeds arbitrary text to the extension facade as the host's answer or event
// for each kind of operation, and as a file of canned answers.
//
// Input layout: the first byte picks the operation; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "fuzz/fuzz_quiet.h"
#include "hostext/host_secrets.h"
#include "hostext/lumo_game_ext.h"
#include "hostext/scripted_host_bridge.h"

using namespace hostext;

namespace {

// Keeps the last callback the facade hands over, to answer through it.
class LastCallback final : public HostBridge {
public:
    // Text requests and subscriptions both land in mText, so Answer can reply to either. Each call
    // overwrites the id and callback before it, leaving just the newest one to be answered.
    void TextRequest(std::string_view, int id, const Json&, HostStringCallback cb) override {
        mId = id;
        mText = cb;
    }
    // Kept in its own slot because the reply carries an integer as well as text; Answer does not
    // use it.
    void CodeAndTextRequest(std::string_view, int id, const Json&,
                            HostIntAndStringCallback cb) override {
        mId = id;
        mCodeAndText = cb;
    }
    void Subscribe(std::string_view, int id, const Json&, HostStringCallback cb) override {
        mId = id;
        mText = cb;
    }

    int mId = 0;
    HostStringCallback mText = nullptr;
    HostIntAndStringCallback mCodeAndText = nullptr;
};

// Not an owner: Setup passes the bridge itself to Install and keeps this pointer to reach the
// captured callbacks.
LastCallback* gBridge = nullptr;
// Running total that the callbacks add to, so the records they receive are put to use.
size_t gSink = 0;

// Runs its body on the first input only, so one bridge serves the whole process. The raw pointer
// is taken before the move, which leaves the unique_ptr null.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzsupport::SilenceLog();
    auto bridge = std::make_unique<LastCallback>();
    gBridge = bridge.get();
    LumoGameExtPlugin::Install(std::move(bridge));
}

// Makes a callback that formats the whole record through ShowRecord, so a parsed record gets read
// as well as built.
template <typename T>
LumoGameExt::Callback<T> Touch() {
    return [](const T& record) { gSink += ShowRecord(record).size(); };
}

// Call it only after an operation has set mText; the pointer starts null and is not checked here.
void Answer(const std::string& text) {
    gBridge->mText(gBridge->mId, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using Ext = LumoGameExt;
    // Bytes 0 to 255 wrap onto twelve choices: 12 gives 0 and runs GetMoreUserInfo, while 23 gives
    // 11, which has no case of its own and reaches the canned-answers default.
    switch (data[0] % 12) {
        case 0:
            Ext::GetMoreUserInfo([](bool ok, const std::optional<AdvanceUserInfo>& r) {
                // The record is optional, so it is dereferenced only when present and otherwise
                // adds nothing.
                gSink += ok + (r ? ShowRecord(*r).size() : 0);
            });
            Answer(text);
            break;
        case 1:
            Ext::GetTid(Touch<TidResp>());
            Answer(text);
            break;
        case 2:
            Ext::GetLiveInfo(Touch<LiveInfo>());
            Answer(text);
            break;
        case 3:
            Ext::CurrentChannelInfo(Touch<RespChannelInfo>());
            Answer(text);
            break;
        case 4:
            Ext::GetGiftConfig([](const std::vector<GiftConfig>& gifts) { gSink += gifts.size(); });
            Answer(text);
            break;
        case 5:
            Ext::ControlEntrance(ControlEntranceExtTypes::AppPanel, true, Touch<ControlResponse>());
            // The code stays at 1, so the text is the only part of this reply that varies.
            gBridge->mCodeAndText(gBridge->mId, 1, text);
            break;
        case 6:
            // The same text serves as the outgoing message and then as the host's reply to it.
            Ext::SendMessageToCurrentRoom(text, Touch<SendMessageResponse>());
            gBridge->mCodeAndText(gBridge->mId, 1, text);
            break;
        case 7:
            Ext::OnLayoutChange(
                [](int w, int h, bool l) { gSink += static_cast<size_t>(w + h + l); });
            Answer(text);
            break;
        case 8:
            Ext::OnBarrageChange(Touch<BarrageInfo>(), "", "", 0, 0);
            Answer(text);
            break;
        case 9:
            Ext::GetStreamerInfo(Touch<StreamerInfo>());
            Answer(text);
            break;
        case 10:
            Ext::GetExtInfo(Touch<ExtInfo>());
            Answer(text);
            break;
        default: {
            std::string error;
            auto scripted = ScriptedHostBridge::FromText(text, error);
            gSink += scripted ? 1 : error.size();
            break;
        }
    }
    // Lasting subscriptions would pile up across inputs.
    Ext::Reset();
    return 0;
}
