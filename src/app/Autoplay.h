#pragma once
// The autoplay bot: plays a level as a person would, through the pointer only. It presses the intro's
// accept control, then drags each live tool so that its working tip sweeps over every progress piece
// still on the car, until the level shows its next button.
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class DragMyTool2D;
class UI_ZevOzad2D;
class GameController;

class AutoplayBot {
public:
    // MissingLevel: the run reached a level index whose scene this build does not have.
    enum class Status { Running, Done, Stalled, MissingLevel };
    AutoplayBot(cw::Engine& engine, int levels) : m_engine(engine), m_levels(levels) {}

    // Queues the pointer input of the coming frame.
    void beforeFrame();
    Status status() const { return m_status; }
    const std::string& message() const { return m_message; }
    int levelsDone() const { return m_levelsDone; }

private:
    bool pressButton(cw::GameObject* button);
    bool playShell();
    // Level 4: the hammer's taps on the glass, the windscreen and siren choices.
    bool playLevel4(GameController& g);
    // Level 6 (Autoplay.cpp): the sticker heat gun, the scraper held on the sticker, the sticker choice.
    bool playLevel6(GameController& g);
    bool holdScraper(GameController& g);
    bool tapHammer(GameController& g);
    bool holdHeatGunOnSticker(GameController& g);
    bool pickChoice(cw::GameObject* panel, const std::vector<cw::Ref<cw::Button>>& options, cw::GameObject* done);
    bool tapAt(cw::Vec2 world);
    void dragTool(DragMyTool2D& tool);

    // The automatic wash (Level 5): the air pump's buttons, then the hoses' handle, the rollers and the
    // dryer, each swept across the car. Returns true when it queued input.
    bool playAutoWash(GameController& g);
    bool playAirPump(GameController& g);
    // Holds the pointer down from `startWorld` and sweeps it left and right at height y, `halfWidth` either
    // side of the centre (world units). `who` names the sweep: a new one presses anew.
    void sweepPointer(const void* who, cw::Vec2 startWorld, float y, float halfWidth);
    void releasePointer();
    void watchProgress();
    std::string stageName() const;
    // Level 2 (Autoplay.cpp): the brush's strokes and the rims choice.
    static float bandFloor(const DragMyTool2D& tool);
    static void orderAsCircles(std::vector<cw::Vec2>& points);
    bool playRimsChoice(GameController& g);
    // Level 7: the air pump's buttons, and the paint colour: the multi-colour option, then a free gun
    // other than the first (the spray then paints in the colour picked).
    bool playLevel7(GameController& g);

    // Ads (AutoplayAds.cpp), as a person meets them: accepts the consent dialog, waits out a full-screen
    // ad and presses its close control (a rewarded one only once it has paid), and keeps its hands off
    // the game while the loading buffer is up. Returns true while it is busy with an ad.
    bool playAds();
    // Whether the bot still takes a locked choice (through a rewarded ad) in this level: one per level,
    // only when ads are on and a rewarded ad is ready.
    bool wantsLockedChoice() const;
    // Asks for the rewarded ad behind a choice by pressing `lockedButton`; the choice counts as taken.
    bool takeLockedChoice(cw::GameObject* lockedButton);
    // Presses one of a choice's options: the level's locked choice when the bot still takes one, else
    // the first free option. Returns whether it pressed.
    bool pressAnOption(const std::vector<cw::Ref<cw::Button>>& options);
    // True while the locked option pressed for its ad waits for it; `gaveUp` when no ad came of it.
    bool waitingForLockedPick(bool& gaveUp);

    // The two-dimensional wash level (Autoplay2D.cpp): its start screen, its 3D tool and its 2D water
    // gun, until its next button shows. Returns false when the scene is not one of its levels.
    bool play2DLevel();
    void signature2D(const UI_ZevOzad2D& level, std::ostream& sig) const;
    std::string stageName2D(const UI_ZevOzad2D& level) const;
    // Drags `toolObj` so that its tip visits each live progress piece on screen. `tipFor(pointer, grab)`
    // is where the tip settles with the pointer at `pointer` and the press made `grab` away from the
    // tool's position (all world units).
    using TipFn = std::function<cw::Vec2(cw::Vec2 pointer, cw::Vec2 grab)>;
    void dragToolTip(cw::GameObject* toolObj, const TipFn& tipFor);

    cw::Engine& m_engine;
    int m_levels;
    int m_levelsDone = 0;
    Status m_status = Status::Running;
    std::string m_message;
    bool m_pointerDown = false;
    int m_cooldownFrames = 0;
    cw::Vec2 m_pointer{};
    std::vector<cw::Vec2> m_path;  // world points the tool tip should visit
    size_t m_pathIndex = 0;
    const DragMyTool2D* m_dragging = nullptr;
    cw::Vec2 m_dragGrab{}; // the dragged tool's position from the pointer, as pressed
    const void* m_swept = nullptr; // the sweep in progress (a hose, the rollers, the dryer)
    float m_sweepX = 0, m_sweepDir = 1;
    // Stall detection: the game time of the last visible progress.
    double m_lastProgressTime = 0;
    std::string m_lastSignature;
    int m_startCompleted = -1;
    int m_shellWaitFrames = 0;
    // 2D level: the tool being dragged, the grab offset of its press, the piece aimed at and how long.
    const cw::GameObject* m_tool2D = nullptr;
    cw::Vec2 m_grab{};
    const cw::GameObject* m_aim = nullptr;
    int m_aimFrames = 0;
    std::vector<const cw::GameObject*> m_skipped;
    // Ads: the level count at the last locked choice taken, and frames waited on an ad's screen.
    int m_lockedChoiceLevel = -1;
    int m_adWaitFrames = 0;
    int m_choiceWaitFrames = 0;
    // The choice panel whose option was last pressed, by handle as the directors below are.
    cw::Ref<cw::GameObject> m_picked;
    float m_heatSweep = 1;                    // which way the heat gun's nozzle crosses the sticker
    bool m_rimPicked = false; // this level's rim is chosen (reset by a new director)
    // The directors are held by handle, not address: the next level's director may take the freed
    // memory of the last one and must still count as new.
    cw::Ref<GameController> m_rimsDirector;
    // Level 7's paint choice: 0 nothing pressed, 1 the multi-colour option pressed, 2 a gun picked.
    int m_paintStep = 0;
    cw::Ref<GameController> m_paintDirector;
    // Frames since a locked option was pressed for its ad (-1: none pending); after kAdWaitFrames with
    // no ad the bot takes a free option instead.
    int m_lockAskFrames = -1;
    cw::Ref<cw::GameObject> m_lockAsked;
    static constexpr int kAdWaitFrames = 180;
};
