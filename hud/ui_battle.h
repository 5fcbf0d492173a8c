#pragma once

// The controller of the battle screen and the single way into the battle
// UI. The tank actors report ammunition, scores, deaths, revives, the clock
// and the result to it (through world::IBattleHud, under which it
// registers itself while it lives); the login controller pushes the
// heartbeat's ping time and asks for the re-login panel. It draws nothing:
// each panel is its own component, and the HUD routes calls to them and
// decides when each may show.
//
// The panel references are placed by the battle scene; the HUD never
// assigns them. The bullet row, the sticks and the network indicator are
// optional; the others are parts of every battle scene, but each is tested
// before use all the same, so a half-built scene degrades instead of
// stopping.

#include <glm/vec3.hpp>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/prefab.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_widget.h"
#include "hud/ui_battle_menu.h"
#include "hud/ui_bullet.h"
#include "hud/ui_hit_indicator.h"
#include "hud/ui_hp_bar.h"
#include "hud/ui_kill_feed.h"
#include "hud/ui_rank.h"
#include "hud/ui_re_live.h"
#include "hud/ui_result.h"
#include "hud/ui_threat_markers.h"
#include "hud/ui_time.h"
#include "hud/ui_wifi.h"
#include "world/i_battle_hud.h"
#include "world/i_tank_movement.h"
#include "world/rank_item.h"

namespace hud {

class UIBattle : public engine::Behaviour, public world::IBattleHud {
public:
    static constexpr const char* kReliveButton = "ReliveButton";
    static constexpr const char* kResultOkButton = "ResultOkButton";
    static constexpr const char* kResultFeedbackButton = "ResultFeedbackButton";

    // Scene references.
    engine::Ref<UIRank> mRank;
    engine::Ref<UITime> mTime;
    engine::Ref<UIReLive> mReLive;
    engine::Ref<UIResult> mResult;
    engine::Ref<UIBullet> mBullet;  // optional
    engine::Ref<engine::Camera> mOverlayCamera;
    engine::PrefabPtr mHeadName;
    engine::Ref<engine::GameObject> mRoot;
    // The re-login panel's object; showing it is all the HUD does with it.
    engine::Ref<engine::GameObject> mReLogin;
    // The touch sticks (optional): each reports through world::StickEvents
    // to drive and aim; any other component is only shown and hidden.
    engine::Ref<engine::Component> mLeftJoystick;
    engine::Ref<engine::Component> mRightJoystick;
    engine::Ref<UIWifi> mPingText;  // optional
    engine::Ref<UIKillFeed> mKillFeed;  // optional
    engine::Ref<UIHpBar> mHp;  // optional: the player's health, beside the ammunition row
    engine::Ref<UIHitIndicator> mHitIndicator;  // optional
    engine::Ref<UIThreatMarkers> mThreats;  // optional
    engine::Ref<UIBattleMenu> mMenu;  // optional
    // The HUD's own widgets that name tags keep clear of (the board, the
    // clock, the radar, the rows at the bottom, the sticks).
    std::vector<engine::Ref<engine::UIWidget>> mHudAreas;
    // Round ones (the sticks' rings, the radar): the disc inside the box.
    std::vector<engine::Ref<engine::UIWidget>> mHudDiscs;

    // The local tank's movement controller, found lazily and kept.
    engine::Ref<world::ITankMovement> mCustomCharacterController;
    bool mGameOver = false;
    std::unordered_map<int, world::RankItemPtr> mRankItemDic;

    // The HUD of the loaded battle scene, if any; never creates one, since
    // a HUD without its scene has no panels to show.
    static engine::Ref<UIBattle> GetInstanceWithoutCreate();

    // IBattleHud.
    void AddPlayInfo(const world::RankItemPtr& rankItem) override;
    void OpenResult(const world::RankItemPtr& rankItem) override;
    void StartTime(int iTime) override;
    void OpenRePlay(int iReLiveTime) override;
    void CloseRePlay() override;
    void CloseBullet() override;
    void SetBulletCount(int iCurBullet, int iMaxBullet) override;
    engine::Ref<engine::GameObject> CreateHeadName(const glm::vec3& pos, const std::string& name) override;
    engine::Ref<engine::Camera> GetOverlayCamera() override;
    void AddKillFeed(const std::string& killer, const std::string& victim) override;
    bool MatchOver() const override { return mGameOver; }
    void SetHp(int hp, int maxHp) override;
    void OnOwnTankHit(glm::vec3 towardShooter) override;
    bool CoversHud(const engine::GameObject& tag) const override;

    // Whether a panel in front of the battle takes the input now: the
    // menu, the result (and its feedback form), the re-login panel. The
    // keyboard and mouse then neither drive nor aim.
    bool ModalOpen() const;
    // Ends a drive and an aim in progress, as lifting both fingers does,
    // without firing.
    void ReleaseInput();

    // From the login controller's heartbeat: two ticks without an answer.
    // Does nothing while the result panel is shown.
    void OpenReLogin();
    // From the login controller with each answered ping (seconds); shown
    // in whole milliseconds, truncated.
    void HandlePingEvent(float fPing);
    void ShowInput(bool bShow);

    // Bound to the revive button.
    void OnReplayEvent();

    // The score table sorted as the board shows it.
    std::vector<world::RankItemPtr> SortedRankItems() const;

    // The stick handlers; the keyboard and mouse (UIDesktopInput) use them
    // too. Stick input before the local tank exists is dropped.
    void HandleLeftJoystickMove(glm::vec2 pos);
    void HandleLeftJoystickEnd();
    void HandleRightJoystickMove(glm::vec2 pos);
    void HandleRightJoystickEnd();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ShowBullet(bool show);
    // Fills the result's place among the players and the winner from the
    // score table, the player's own line corrected to the server's counts.
    void ShowStanding(const world::RankItemPtr& result);
    // Finds the local tank's controller once it exists; whether one is kept.
    bool GetCustomCharacterController();
    void AttachSticks(bool attach);
};

}  // namespace hud
