#include "scenes/battle_placeholder.h"

#include "engine/core/game_object.h"
#include "login/login_manager.h"

namespace scenes {

void BattlePlaceholder::OnEnable() {
    if (auto lm = login::LoginManager::GetInstanceWithoutCreate()) {
        lm->mOpenReLoginEvent.Add(this, &BattlePlaceholder::OpenReLogin);
    }
}

void BattlePlaceholder::OnDisable() {
    if (auto lm = login::LoginManager::GetInstanceWithoutCreate()) {
        lm->mOpenReLoginEvent.Remove(this, &BattlePlaceholder::OpenReLogin);
    }
}

void BattlePlaceholder::Start() {
    // Nothing creates tanks yet. Do the rest of what player creation does:
    // keep the issued user id, drop the join reply and stop caching, so the
    // cache does not grow for the whole match.
    const auto& join = login::LoginManager::mScJoinMsg;
    if (join && join->scfastjoingame().has_playerinfo()) {
        if (auto lm = login::LoginManager::GetInstanceWithoutCreate()) {
            lm->StoreUserUUID(join->scfastjoingame().playerinfo().struseruuid());
        }
    }
    login::LoginManager::mScJoinMsg.reset();
    login::LoginManager::mCacheMsgList.reset();
}

void BattlePlaceholder::OpenReLogin() {
    if (mReLoginPanel) mReLoginPanel->SetActive(true);
}

}  // namespace scenes
