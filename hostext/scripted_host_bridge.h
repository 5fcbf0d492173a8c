#pragma once

// A host bridge that answers from a file of canned answers, so a developer or
// a test can run every callback path of the facade without the host app.
// Answers and events are posted to the main thread and arrive at the start of
// the next frame (engine::MainThread::RunPending), as a host's would: later,
// never inside the request.
//
// The file is one JSON object; every part is optional:
//
//   "values":  getter name -> string or integer ("getRoomId": "10001").
//              Getters without a value give the stub's.
//   "answers": bridge function name -> answer.
//              Text requests: a string is sent as it is (a bare token, or a
//              text that is deliberately not JSON); anything else is sent as
//              compact JSON. Code requests: an integer. "commonOperate":
//              request key ("controlEntrance", "sendUserMessage", ...) ->
//              {"code": 1, "text": ...}. A request without an answer is never
//              answered, as with the stub.
//   "items":   key -> string: the store behind getItem, setItem, removeItem.
//   "events":  "observerOn" and "onMessage": topic -> list of event texts;
//              "onLayoutChange" and "onBarrageChange": list of event texts.
//              Each subscription gets its list once, in order, when it is
//              made; observerEmit reaches a live observer of its topic.
//              The chat filters of onBarrageChange are not applied: the
//              file's list is what the subscriber is meant to see.
//
// NOTE: the file may hold tokens and cookies; nothing of its content is
// logged, errors included.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostext/host_bridge.h"

namespace hostext {

class ScriptedHostBridge final : public HostBridge {
public:
    // Nothing, with `error` set, when the text is not a valid answers file.
    static std::unique_ptr<ScriptedHostBridge> FromText(std::string_view text, std::string& error);
    static std::unique_ptr<ScriptedHostBridge> FromFile(const std::string& path,
                                                        std::string& error);

    std::string StringValue(std::string_view fn) override;
    int IntValue(std::string_view fn) override;
    void TextRequest(std::string_view fn, int requestId, const Json& args,
                     HostStringCallback cb) override;
    void CodeRequest(std::string_view fn, int requestId, const Json& args,
                     HostIntCallback cb) override;
    void CodeAndTextRequest(std::string_view fn, int requestId, const Json& args,
                            HostIntAndStringCallback cb) override;
    void Subscribe(std::string_view fn, int requestId, const Json& args,
                   HostStringCallback cb) override;
    void Call(std::string_view fn, const Json& args) override;

    // Bridge functions called so far, in order, with no arguments (those may
    // be secrets or a player's text).
    const std::vector<std::string>& Calls() const { return mCalls; }

private:
    explicit ScriptedHostBridge(Json script);
    void Unanswered(std::string_view fn);

    struct Observer {
        int requestId;
        HostStringCallback cb;
    };

    Json mScript;
    std::map<std::string, std::string, std::less<>> mItems;
    std::map<std::string, Observer, std::less<>> mObservers;
    std::vector<std::string> mCalls;
};

}  // namespace hostext
