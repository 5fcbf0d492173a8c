#pragma once

#include <gtest/gtest.h>

#include "net/network_manager.h"
#include "net/pb_network_wrapper.h"

namespace nettest {

// Every test starts with a stopped transport, empty queues and no subscribers.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        net::NetworkManager::Reset();
        net::PBNetworkWrapper::Reset();
    }
    void TearDown() override {
        net::PBNetworkWrapper::Reset();
        net::NetworkManager::Reset();
    }
};

}  // namespace nettest
