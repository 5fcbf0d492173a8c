/*
 * Lets a test play the host. The facade's operations end up in a bridge that appends each call to
 * the fixture's list, and the test then picks a recorded call and invokes its callback with an id
 * and an answer of its choice. Nothing answers by itself, so a request stays open until the test
 * does this.
 */
#pragma once

// A clean facade per test, with a bridge that records every call and keeps
// the host callbacks it was given, so a test can answer as the host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/main_thread.h"
#include "hostext/host_bridge.h"
#include "hostext/lumo_game_ext.h"

namespace hostexttest {

using hostext::Json;

// A request or subscription has one callback set, according to the bridge method it came through;
// plain calls have none.
struct BridgeCall {
    std::string fn;
    int requestId = 0;  // 0 for calls that take none
    Json args;
    hostext::HostStringCallback text = nullptr;
    hostext::HostIntCallback code = nullptr;
    hostext::HostIntAndStringCallback codeAndText = nullptr;

    // "fn [args]" with the arguments as compact JSON.
    std::string Show() const { return fn + " " + args.dump(); }
};

class RecordingBridge final : public hostext::HostBridge {
public:
    // The list is borrowed, so it must outlive the bridge.
    explicit RecordingBridge(std::vector<BridgeCall>* calls) : mCalls(calls) {}

    void TextRequest(std::string_view fn, int id, const Json& args,
                     hostext::HostStringCallback cb) override {
        mCalls->push_back({std::string(fn), id, args, cb, nullptr, nullptr});
    }
    void CodeRequest(std::string_view fn, int id, const Json& args,
                     hostext::HostIntCallback cb) override {
        mCalls->push_back({std::string(fn), id, args, nullptr, cb, nullptr});
    }
    void CodeAndTextRequest(std::string_view fn, int id, const Json& args,
                            hostext::HostIntAndStringCallback cb) override {
        mCalls->push_back({std::string(fn), id, args, nullptr, nullptr, cb});
    }
    // Recorded just like a text request; only the function name tells them apart.
    void Subscribe(std::string_view fn, int id, const Json& args,
                   hostext::HostStringCallback cb) override {
        mCalls->push_back({std::string(fn), id, args, cb, nullptr, nullptr});
    }
    void Call(std::string_view fn, const Json& args) override {
        mCalls->push_back({std::string(fn), 0, args, nullptr, nullptr, nullptr});
    }

private:
    std::vector<BridgeCall>* mCalls;
};

class HostExtTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Reset();
        // Makes the test's thread the main one, so answers given from it run their handlers at
        // once instead of waiting for RunPending.
        engine::MainThread::MarkCurrent();
        hostext::LumoGameExt::Reset();
        hostext::LumoGameExtPlugin::Install(std::make_unique<RecordingBridge>(&calls));
    }
    void TearDown() override {
        // Takes out the bridge that points at calls before the fixture's members are destroyed.
        hostext::LumoGameExtPlugin::Install(nullptr);
        hostext::LumoGameExt::Reset();
        engine::MainThread::Reset();
    }

    // Needs at least one recorded call. The reference may dangle once another call is appended, so
    // keep a copy if it is used later.
    const BridgeCall& Last() const { return calls.back(); }

    std::vector<BridgeCall> calls;
};

}  // namespace hostexttest
