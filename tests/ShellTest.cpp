// The game shell on the "MainMenu" scene: boot and level loading, the level advance, the settings
// toggles, music and click rules, the back key, the side panels and their shared flag, the completion
// panel's timeline, the unlock screen's exits, the coin fly and the completion timing with the director.
#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/MainMenu.h"
#include "shell/AnalyticsManager.h"
#include "shell/OverLayCalling.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"
#include "shell/mainMenuScript_ZevOzad.h"
#include "shell/unlockingScreenScript.h"
#include "sound/GameSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace cw;

namespace {

using Stored = std::map<std::string, int>;
using Event = std::vector<std::string>;

// Fixture for tests that drive the whole shell through a headless harness. A test calls boot, acts
// by tapping objects or calling canvas methods, moves the clock with step and advance, then reads
// widgets, preferences, recorded sounds, pulses and analytics events. Time passes only through the
// harness, so the waits in the tests are exact bounds around the shell's delays and not sleeps.
class Shell : public ::testing::Test {
protected:
    // Owns the engine and everything in it. It stays null until boot runs, so the accessors below
    // may be used only after boot.
    std::unique_ptr<Harness> h;

    // These values are static and outlive a harness. Without the reset, a test that turns rewarded
    // ads on would change which exit the unlock screen offers in the tests after it.
    void SetUp() override {
        AnalyticsManager::clearHistory();
        dontDestroyCanvas::rewardedString.clear();
        dontDestroyCanvas::rewardedAdsAvailable = false;
    }

    // A run: `stored` preferences, every level scene as a stub that names itself, then "MainMenu" and its
    // first frame (at whose end the level scene loads).
    void boot(const Stored& stored = {}) {
        h.reset(); // one engine at a time
        h = std::make_unique<Harness>();
        sound::registerGameSounds(h->engine());
        // The preferences have to be filled before the menu scene loads, because its first frame
        // picks the level scene and fills in the labels from them.
        for (const auto& [key, value] : stored)
            h->prefs().setInt(key, value);
        for (const char* scene : SavedState::kLevelScenes)
            h->engine().scenes().registerScene(
                scene, [scene](Engine& e) { e.createObject(std::string("stub ") + scene); });
        registerMainMenuScene(h->engine());
        // An ASSERT returns from the function it stands in, so it needs a void function; that is
        // why boot reports failure through gtest and has no result.
        ASSERT_TRUE(h->engine().scenes().loadSceneNow(SavedState::kMainMenuScene));
        h->step();
        ASSERT_TRUE(dontDestroyCanvas::get());
    }

    // Looks the canvas up again on each call. A reference kept from it, or from the two accessors
    // below, dies with its engine and must be fetched again after another boot.
    dontDestroyCanvas& canvas() { return *dontDestroyCanvas::get(); }
    levelCompletionPanel& panel() { return *canvas().completionPanel(); }
    unlockingScreenScript& screen() { return *canvas().unlockingScreen(); }
    Preferences& prefs() { return h->prefs(); }
    HeadlessServices& services() { return h->services(); }

    // Counts the recorded starts of one clip since the records were last cleared, so a test must
    // either clear them first or compare with a count taken earlier.
    int plays(const std::string& clip) const {
        int n = 0;
        for (const auto& p : h->engine().audio().plays())
            if (p.clip == clip) ++n;
        return n;
    }
    int pulses() const { return int(h->services().pulses().size()); }
    // Sets the baseline for the counting helpers. Call it after the set-up taps, because opening a
    // panel leaves its own click in the records.
    void clearRecords() {
        h->engine().audio().clearPlays();
        h->services().clear();
        AnalyticsManager::clearHistory();
    }
    // Copies out the data of the recorded events in the order they were reported. In the events
    // checked here, the first string is the level tag and what happened follows it.
    static std::vector<Event> events() {
        std::vector<Event> out;
        for (const auto& e : AnalyticsManager::history())
            out.push_back(e.data);
        return out;
    }
    // Matches a whole event, with every string equal and in the same order. It ignores when and
    // how often the event was sent, so use events() where order matters.
    static bool reported(const Event& e) {
        for (const auto& x : AnalyticsManager::history())
            if (x.data == e) return true;
        return false;
    }

    GameObject* settingsBody() { return canvas().settingsPanel->gameObject()->find("body"); }
    // Inside a switch the parts are named after the toggle too: "sound_toggle" is the knob, and
    // "sound_enable" and "sound_disable" are its two pictures. The label "sound_text" lies outside
    // the switch, directly in the body.
    GameObject* toggleSwitch(const std::string& name) { return settingsBody()->find(name + "_switch"); }
    // The wait after the tap is needed for click counts: a click is dropped while an earlier one
    // still plays, so a toggle pressed at once would seem silent.
    void openSettings() {
        h->tapObject(h->engine().findObject("settingsBtn"));
        h->advance(0.5f); // the panel has popped in and the click has finished
    }
};

// --- boot and level loading --------------------------------------------------------------------

TEST_F(Shell, FreshInstallFirstFrameShowsLevelOneAndLoadsItsScene) {
    boot();
    dontDestroyCanvas& c = canvas();
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "ZevOzad_Level1 (New)");
    EXPECT_NE(h->engine().findObject("stub ZevOzad_Level1 (New)"), nullptr);
    ASSERT_FALSE(events().empty());
    // The number shown is the stored counter plus one: nothing is stored here, so counter 0 gives
    // LEVEL_1 in the event and 1 in the level box.
    EXPECT_EQ(events().front(), (Event{"LEVEL_1", "Start"}));
    EXPECT_EQ(c.LevelBoxNumber->text, "关卡 1");
    EXPECT_EQ(c.bucksText->text, "0");
    EXPECT_EQ(c.current_level, 0);
    EXPECT_TRUE(c.levelBox->activeSelf());
    EXPECT_TRUE(c.storeBtn->activeSelf());
    EXPECT_FLOAT_EQ(h->engine().time().timeScale, 1);
    EXPECT_EQ(h->engine().time().targetFrameRate, 60);
    EXPECT_FALSE(dontDestroyCanvas::isAnyPanelOpen);

    // The canvas and the coin overlay survive the load; the main-menu script went with its scene.
    EXPECT_TRUE(c.gameObject()->dontDestroyOnLoad());
    EXPECT_TRUE(OverLayCalling::Instance);
    EXPECT_EQ(h->engine().findObject("mainMenuScript"), nullptr);
    EXPECT_FALSE(mainMenuScript_ZevOzad::isComeFromMainMenu);

    // Everything on: music playing at its volume, the toggles showing on once their knobs have arrived.
    EXPECT_TRUE(c.musicBG->isPlaying());
    EXPECT_FLOAT_EQ(c.musicBG->volume(), mainmenu::kMusicVolume);
    // The knobs slide to the stored state after boot, so their positions mean something only after
    // this wait. A knob rests at 56 for on and at -56 for off, and the picture of the current
    // state has sibling index 1.
    h->advance(0.7f);
    for (const char* t : {"sound", "music", "haptics"}) {
        SCOPED_TRACE(t);
        GameObject* sw = toggleSwitch(t);
        EXPECT_FLOAT_EQ(sw->find(std::string(t) + "_toggle")->anchoredPosition().x, 56);
        EXPECT_EQ(sw->find(std::string(t) + "_enable")->siblingIndex(), 1);
        EXPECT_TRUE(sw->getComponent<Button>()->interactable);
    }
    EXPECT_EQ(pulses(), 0) << "showing the stored state gives no pulse";
    EXPECT_EQ(plays("ui_click"), 0) << "nor a click";
}

// The index and the counter are stored apart and used for different things. Index 4 picks the
// fifth scene of the table, which is "ZevOzad_Level6", while counter 11 gives the number 12 in the
// level box and in the analytics tag.
TEST_F(Shell, StoredIndexPicksTheSceneAndDebugModeTheSceneIndex) {
    boot({{keys::kCurrentLevel, 4}, {keys::kTopLevelNumber, 11}, {keys::kCurrentBucks, 730}});
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "ZevOzad_Level6");
    EXPECT_EQ(canvas().LevelBoxNumber->text, "关卡 12");
    EXPECT_EQ(canvas().bucksText->text, "730");
    EXPECT_EQ(events().front(), (Event{"LEVEL_12", "Start"}));

    canvas().IsDebugMode = true;
    canvas().current_level = 5;
    canvas().load_the_level();
    h->step();
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "ZevOzad_Level5");

    // An index outside the table loads nothing; the scene stays.
    const int loads = h->engine().scenes().loadCount();
    canvas().current_level = -1;
    canvas().load_the_level();
    h->step();
    // The load count is compared as well as the name, because a reload of the same scene would
    // leave the name unchanged.
    EXPECT_EQ(h->engine().scenes().loadCount(), loads);
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "ZevOzad_Level5");
}

// The next button of the completion panel: counters advance, both completion objects go and the next
// scene loads; the level box shows the new number.
TEST_F(Shell, NextButtonAdvancesTheLevelAndWrapsAfterTheSeventh) {
    struct Case {
        int index, counter;
        int nextIndex;
        const char* scene;
        const char* box;
        const char* tag; // analytics level of the finished level
    };
    // The index wraps after 6 but the counter runs on. In the first row index 6 becomes 0 while
    // counter 6 becomes 7, so the box shows 8. The tag belongs to the level just finished and uses
    // the counter before the advance, which gives LEVEL_7. The last row does the same on the
    // second round: 13 becomes 14, box 15, tag LEVEL_14.
    const Case cases[] = {
        {6, 6, 0, "ZevOzad_Level1 (New)", "关卡 8", "LEVEL_7"},
        {0, 0, 1, "ZevOzad_Level2", "关卡 2", "LEVEL_1"},
        {3, 3, 4, "ZevOzad_Level6", "关卡 5", "LEVEL_4"},
        {4, 4, 5, "ZevOzad_Level5", "关卡 6", "LEVEL_5"},
        {6, 13, 0, "ZevOzad_Level1 (New)", "关卡 15", "LEVEL_14"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scene);
        boot({{keys::kCurrentLevel, k.index}, {keys::kTopLevelNumber, k.counter}});
        canvas().levelCompletionPanel_OBJ->setActive(true);
        // Hides the heads-up buttons as they are during a completion; otherwise the later checks
        // that they are active would pass without the load having done anything.
        canvas().disableBtns();
        // The opened panel reports its own completion event on its first frame. Letting that pass
        // before the records are cleared makes the button's event the first one in the list.
        h->advance(0.5f);
        clearRecords();

        panel().showNextBtn();
        h->advance(0.5f); // popped in
        // No step follows this tap, so the checks below rely on the scene load having finished by
        // the time tapObject returns.
        h->tapObject(panel().nextBtn.get());
        EXPECT_EQ(prefs().getInt(keys::kCurrentLevel), k.nextIndex);
        EXPECT_EQ(prefs().getInt(keys::kTopLevelNumber), k.counter + 1);
        EXPECT_EQ(canvas().current_level, k.nextIndex);
        EXPECT_EQ(h->engine().scenes().activeSceneName(), k.scene);
        EXPECT_EQ(canvas().LevelBoxNumber->text, k.box);
        EXPECT_TRUE(canvas().levelBox->activeSelf()) << "the heads-up buttons come back with the load";
        EXPECT_TRUE(canvas().storeBtn->activeSelf());
        EXPECT_FALSE(canvas().levelCompletionPanel_OBJ->activeSelf());
        EXPECT_FALSE(canvas().unlockingScreenScript_OBJ->activeSelf());
        // Stops the test before the two indexed reads below if fewer events were recorded.
        ASSERT_GE(events().size(), 2u);
        EXPECT_EQ(events()[0], (Event{k.tag, "Next_Btn_Clicked"}));
        EXPECT_EQ(events()[1][1], "Start");
        EXPECT_EQ(plays("ui_click"), 1);
    }
}

// --- settings ----------------------------------------------------------------------------------

// Cases C and D: a press after the settings panel has opened flips the stored value, with the haptic
// and click rules of each toggle, and the knob and pictures follow.
TEST_F(Shell, TogglePressesFollowTheHapticAndClickRules) {
    // One press of one toggle: the preferences to start from, then the value, pulses and clicks
    // expected after it.
    struct Case {
        const char* what;
        const char* toggle;
        Stored stored;
        int newValue;
        int pulses;
        int clicks;
    };
    // The stored values are inverted: 0 or a missing key means on, 1 means off. The feedback
    // follows the state after the press. Switching sound off therefore gives no click while
    // switching it on does, and switching haptics on gives a pulse while switching it off does
    // not. The music toggle changes neither, so it clicks and pulses as the other two settings
    // allow.
    const Case cases[] = {
        {"sound off: pulse, silent click", "sound", {}, 1, 1, 0},
        {"sound on: pulse and click", "sound", {{keys::kSound, 1}}, 0, 1, 1},
        {"sound off with haptics off: nothing", "sound", {{keys::kHaptics, 1}}, 1, 0, 0},
        {"music off: pulse and click", "music", {}, 1, 1, 1},
        {"music on: pulse and click", "music", {{keys::kMusic, 1}}, 0, 1, 1},
        {"music on with haptics off: click only", "music", {{keys::kMusic, 1}, {keys::kHaptics, 1}}, 0, 0, 1},
        {"haptics off: click, no pulse", "haptics", {}, 1, 0, 1},
        {"haptics on: click, then one pulse", "haptics", {{keys::kHaptics, 1}}, 0, 1, 1},
        {"haptics on with sound off: pulse only",
         "haptics",
         {{keys::kHaptics, 1}, {keys::kSound, 1}},
         0,
         1,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        boot(k.stored);
        openSettings();
        // Opening the settings panel has just made its own click, which would otherwise be counted
        // with the toggle's.
        clearRecords();
        const std::string t = k.toggle;
        const char* key = t == "sound" ? keys::kSound : t == "music" ? keys::kMusic : keys::kHaptics;
        GameObject* sw = toggleSwitch(t);
        GameObject* label = settingsBody()->find(t + "_text");

        h->tapObject(sw);
        h->step();
        EXPECT_EQ(prefs().getInt(key), k.newValue);
        EXPECT_EQ(pulses(), k.pulses);
        EXPECT_EQ(plays("ui_click"), k.clicks);
        // Checked one step after the tap, while the label is still swelling; the check after the
        // wait finds it back at its normal size.
        EXPECT_GT(label->localScale().x, 1.0f) << "the label pulses";
        EXPECT_FALSE(sw->getComponent<Button>()->interactable) << "until the knob arrives";

        h->advance(0.7f);
        // Turns the inverted stored value into the state on screen, which selects the knob side
        // and the picture expected to be opaque.
        const bool on = k.newValue == 0;
        EXPECT_FLOAT_EQ(sw->find(t + "_toggle")->anchoredPosition().x, on ? 56 : -56);
        EXPECT_EQ(sw->find(t + (on ? "_enable" : "_disable"))->siblingIndex(), 1);
        EXPECT_FLOAT_EQ(sw->find(t + (on ? "_enable" : "_disable"))->getComponent<Image>()->alpha(), 1);
        EXPECT_FLOAT_EQ(sw->find(t + (on ? "_disable" : "_enable"))->getComponent<Image>()->alpha(), 0);
        EXPECT_FLOAT_EQ(label->localScale().x, 1.0f) << "the pulse ends where it began";
        EXPECT_TRUE(sw->getComponent<Button>()->interactable);
        EXPECT_EQ(pulses(), k.pulses) << "no late pulses";
    }
}

// Case B in a later run: what was switched off stays off and shows off.
TEST_F(Shell, StoredOffSettingsShowOffAndStayInForce) {
    boot({{keys::kSound, 1}, {keys::kMusic, 1}, {keys::kHaptics, 1}});
    h->advance(0.7f);
    for (const char* t : {"sound", "music", "haptics"}) {
        SCOPED_TRACE(t);
        GameObject* sw = toggleSwitch(t);
        EXPECT_FLOAT_EQ(sw->find(std::string(t) + "_toggle")->anchoredPosition().x, -56);
        EXPECT_EQ(sw->find(std::string(t) + "_disable")->siblingIndex(), 1);
    }
    // Music that is switched off still starts at boot, at volume zero, and leaves a start in the
    // records. It has to be cleared before the list of plays can be expected to be empty.
    clearRecords();
    openSettings();
    // From here the test sets off what would normally be heard or felt: the panel sound, the
    // completion panel and the unlock screen.
    canvas().play_panel_show_sound();
    canvas().levelCompletionPanel_OBJ->setActive(true);
    canvas().unlockingScreenScript_OBJ->setActive(true);
    h->advance(0.5f);
    EXPECT_TRUE(h->engine().audio().plays().empty()) << "sound off silences every effect of the shell";
    EXPECT_EQ(pulses(), 0) << "haptics off stops every pulse";
}

// The switch's button is not interactable while its knob moves. Without that, the second tap would
// flip the stored value from 1 back to 0 and give a second pulse. The third tap comes after the
// knob has arrived and does exactly that.
TEST_F(Shell, AToggleTappedTwiceWithinItsKnobTweenActsOnce) {
    boot();
    openSettings();
    clearRecords();
    GameObject* sw = toggleSwitch("sound");
    h->tapObject(sw);
    h->advance(0.1f);
    h->tapObject(sw);
    EXPECT_EQ(prefs().getInt(keys::kSound), 1);
    EXPECT_EQ(pulses(), 1);
    h->advance(0.3f);
    h->tapObject(sw); // the knob has arrived: this press counts
    EXPECT_EQ(prefs().getInt(keys::kSound), 0);
    EXPECT_EQ(pulses(), 2);
}

TEST_F(Shell, MusicOffKeepsTheMusicPlayingAtVolumeZero) {
    boot({{keys::kMusic, 1}});
    AudioSource* music = canvas().musicBG.get();
    h->advance(0.2f);
    EXPECT_TRUE(music->enabled());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume(), 0);

    openSettings();
    // Taken after boot has started the music, so an unchanged count later shows that the toggle
    // did not start the clip again.
    const int starts = plays("music");
    h->tapObject(toggleSwitch("music"));
    h->advance(0.25f);
    // A quarter of a second in, the volume lies strictly between silence and its target, which
    // shows that it fades and does not jump. At 0.55 s it has reached the target.
    EXPECT_GT(music->volume(), 0);
    EXPECT_LT(music->volume(), mainmenu::kMusicVolume);
    h->advance(0.3f);
    EXPECT_FLOAT_EQ(music->volume(), mainmenu::kMusicVolume);
    EXPECT_EQ(plays("music"), starts) << "switching on only raises the volume";

    // Keeps the two presses apart, since the switch ignores a tap until its knob has arrived.
    h->advance(0.3f);
    h->tapObject(toggleSwitch("music"));
    h->advance(0.6f);
    EXPECT_FLOAT_EQ(music->volume(), 0);
    EXPECT_TRUE(music->isPlaying()) << "switching off never stops the music";
}

// A click that comes too early is neither queued nor restarted: three requests leave two starts in
// the records, the first and the one made after the clip has ended.
TEST_F(Shell, ClickSoundDropsAClickWhileThePreviousOnePlays) {
    boot();
    clearRecords();
    canvas().playClickSound();
    h->step();
    canvas().playClickSound();
    EXPECT_EQ(plays("ui_click"), 1);
    h->advance(0.15f); // the click has ended
    canvas().playClickSound();
    EXPECT_EQ(plays("ui_click"), 2);
}

TEST_F(Shell, SettingsPanelShowsItsCloseButtonLateAndClosesOverPointNineSeconds) {
    boot();
    h->tapObject(h->engine().findObject("settingsBtn"));
    EXPECT_TRUE(canvas().settingsPanel->gameObject()->activeSelf());
    EXPECT_TRUE(dontDestroyCanvas::isAnyPanelOpen);
    EXPECT_TRUE(canvas().isSettingsUpdated);
    // The close button is still hidden after 1.3 s and must be there after 1.6 s, so its delay may
    // lie anywhere between those two.
    h->advance(1.3f);
    EXPECT_FALSE(canvas().crossBtn_Settings->activeSelf());
    h->advance(0.3f);
    ASSERT_TRUE(canvas().crossBtn_Settings->activeSelf());
    h->advance(0.5f);
    h->tapObject(canvas().crossBtn_Settings.get());
    EXPECT_FALSE(dontDestroyCanvas::isAnyPanelOpen) << "cleared when the close starts";
    EXPECT_EQ(canvas().settingsPanel->currentState(), "PanelAnim_close");
    // The two checks, at 0.8 s and 0.95 s, lie on either side of the close time. The flag has been
    // clear since the close began, so it says nothing about whether the panel object is still
    // active.
    h->advance(0.8f);
    EXPECT_TRUE(canvas().settingsPanel->gameObject()->activeSelf()) << "still closing";
    h->advance(0.15f);
    EXPECT_FALSE(canvas().settingsPanel->gameObject()->activeSelf());

    // Reopened, it pops in again rather than staying in its closed pose.
    h->tapObject(h->engine().findObject("settingsBtn"));
    // Closing leaves the body in the pose the animation ended in, so a full scale here shows that
    // the opening animation ran again.
    h->advance(0.5f);
    EXPECT_FLOAT_EQ(settingsBody()->localScale().x, 1);
}

// --- back key and exit panel -------------------------------------------------------------------

TEST_F(Shell, HeldBackKeyOpensTheExitPanelOnceWithItsOneSecondLock) {
    boot();
    GameObject* exit = canvas().exitPanel->gameObject();
    // Counts the scheduled calls before the key goes down. One opening leaves one more of them
    // half a second later, whereas opening again on every held frame would pile up many.
    const size_t pending = h->engine().scheduler().pendingCount();
    h->setBackKey(true);
    h->advance(0.5f);
    EXPECT_TRUE(exit->activeSelf());
    EXPECT_TRUE(dontDestroyCanvas::isAnyPanelOpen);
    EXPECT_EQ(h->engine().scheduler().pendingCount(), pending + 1) << "opened once, not once per frame";

    // The buttons ignore presses during the first second.
    GameObject* yes = exit->find("body/exitButtons/yesBtn");
    GameObject* no = exit->find("body/exitButtons/noBtn");
    h->tapObject(yes);
    EXPECT_FALSE(services().quitRequested());
    h->setBackKey(false);
    // Brings the panel past its first second, so the same kind of tap that was ignored at 0.5 s
    // now works.
    h->advance(0.5f);
    h->tapObject(no);
    EXPECT_FALSE(dontDestroyCanvas::isAnyPanelOpen);
    // The button group stops taking presses as soon as the close begins, so neither button can be
    // pressed while the panel is on its way out.
    EXPECT_FALSE(canvas().exit_yes_no_btn_canvasGroup->blocksRaycasts);
    h->advance(1.0f);
    EXPECT_FALSE(exit->activeSelf());

    h->pressBack();
    // The lock applies to each opening and not just the first, so the test again waits a little
    // over a second before it taps.
    h->advance(1.05f);
    h->tapObject(yes);
    EXPECT_TRUE(services().quitRequested());
}

// --- side panels -------------------------------------------------------------------------------

// One flag shared by all panels: closing the rate panel over the settings panel cleared it, and a drag
// over the settings panel washed the car under it. The flag is clear only when no panel is open.
TEST_F(Shell, TheOpenFlagStaysSetWhileAnyPanelIsOpen) {
    boot();
    dontDestroyCanvas& c = canvas();
    c.settingsBtnFun();
    h->advance(0.5f);
    h->tapObject(settingsBody()->find("rateBtn"));
    EXPECT_TRUE(c.rateUsPanel->gameObject()->activeSelf());
    h->advance(0.5f);
    c.closeRateusPanel();
    // The rate panel is still closing at this point and settings lies open under it; the flag must
    // hold because of settings alone.
    h->advance(0.35f);
    EXPECT_TRUE(dontDestroyCanvas::isAnyPanelOpen) << "settings is still open";
    EXPECT_TRUE(c.settingsPanel->gameObject()->activeSelf());
    h->advance(1.0f);
    EXPECT_FALSE(c.rateUsPanel->gameObject()->activeSelf());
    c.closeSettingsBtnFun();
    EXPECT_FALSE(dontDestroyCanvas::isAnyPanelOpen) << "cleared when its close starts";

    // A shop tab opens the shop's share again; the shop's close clears it at once and takes 1 s to go.
    c.shopBtnFun();
    h->advance(0.6f);
    c.close_shopBtnFun();
    EXPECT_FALSE(dontDestroyCanvas::isAnyPanelOpen);
    c.shopMenuBtn(2);
    EXPECT_TRUE(dontDestroyCanvas::isAnyPanelOpen);
    // Choosing a tab during the close raises the flag again but does not stop the close: the shop
    // is still there at 0.95 s and gone at 1.05 s.
    h->advance(0.95f);
    EXPECT_TRUE(c.shopPanel->gameObject()->activeSelf());
    h->advance(0.1f);
    EXPECT_FALSE(c.shopPanel->gameObject()->activeSelf());
    // A tab is marked by its selected picture alone. The unselected pictures stay active on all
    // three tabs, so code that changes tabs has just the selected ones and the scrollers to
    // switch.
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(c.select_shop_btns[k]->activeSelf(), k == 2);
        EXPECT_EQ(c.shopScrollers[k]->activeSelf(), k == 2);
        EXPECT_TRUE(c.un_select_shop_btns[k]->activeSelf());
    }
    // The tab press above raised the flag again after the first close. This second close takes it
    // back, otherwise the last check of the test could not find the flag clear.
    c.close_shopBtnFun();

    // The low-funds panel under the bucks panel: closing the bucks panel leaves the low-funds one.
    c.openLowFundsPanel();
    c.buyBucksBtnFun_lowFunds();
    h->advance(0.5f);
    c.closeBucksPanelBtnFun();
    EXPECT_TRUE(dontDestroyCanvas::isAnyPanelOpen);
    EXPECT_TRUE(c.lowFundsPanel->gameObject()->activeSelf());
    c.closeLowFundsPanelBtnFun();
    EXPECT_FALSE(dontDestroyCanvas::isAnyPanelOpen);
}

// The grant paid what was selected when it fired: "more bucks" then "get" paid +100 with the 500 pack
// highlighted, and "get" on 5,000 then a tap on 500 within the second paid +500.
TEST_F(Shell, ABucksGrantPaysTheAmountOfItsPress) {
    boot({{keys::kCurrentBucks, 0}});
    dontDestroyCanvas& c = canvas();
    GameObject* body = c.buyBucksPanel->gameObject();
    h->tapObject(h->engine().findObject("moreBucksBtn"));
    h->advance(0.5f);
    // This grants a fixed 100 and does not change the selected pack. Its payment is still pending
    // when the buy button is pressed, so two grants with different amounts overlap.
    h->tapObject(body->find("body/moreBucksBtn"));
    EXPECT_EQ(c.numberOfBucks, 500) << "more bucks leaves the selected pack alone";
    h->advance(0.4f);
    h->tapObject(body->find("body/buyBucksBtn"));
    h->advance(1.2f);
    // Both grants have fired by now: 0 + 100 + 500 = 600.
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 600);

    h->tapObject(c.buksPack[2]->gameObject());
    h->advance(0.4f);
    h->tapObject(body->find("body/buyBucksBtn"));
    h->advance(0.3f);
    // Changes the selection while the 5,000 grant is still waiting. The grant keeps the amount
    // from its press, so the balance goes from 600 to 5600; reading the selection when it fires
    // would give 1100.
    h->tapObject(c.buksPack[0]->gameObject());
    h->advance(1.0f);
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 5600);
    EXPECT_EQ(c.bucksText->text, "5600");
}

// The coins fly as soon as the button is pressed, but the balance changes through a separate
// delayed grant. The checks at 0.9 s and 1.05 s find 20 and then 20 + 5000 = 5020.
TEST_F(Shell, BucksPanelSelectsTheFirstPackAndGrantsItsAmountOneSecondLater) {
    boot({{keys::kCurrentBucks, 20}});
    dontDestroyCanvas& c = canvas();
    h->tapObject(h->engine().findObject("moreBucksBtn"));
    EXPECT_EQ(c.numberOfBucks, 500) << "the first pack is pressed for the player";
    EXPECT_EQ(c.buksPack[0]->sprite, "pack_select");
    EXPECT_EQ(c.buksPack[1]->sprite, "pack_unselect");
    h->advance(0.5f);
    h->tapObject(c.buksPack[2]->gameObject());
    EXPECT_EQ(c.numberOfBucks, 5000);
    EXPECT_EQ(c.buksPack[0]->sprite, "pack_unselect");
    EXPECT_EQ(c.buksPack[2]->sprite, "pack_select");

    h->advance(0.4f);
    h->tapObject(c.buyBucksPanel->gameObject()->find("body/buyBucksBtn"));
    EXPECT_EQ(OverLayCalling::Instance->CoinsExample->liveCoins(), 17);
    h->advance(0.9f);
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 20);
    h->advance(0.15f);
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 5020);
    EXPECT_EQ(c.bucksText->text, "5020");
}

TEST_F(Shell, RateStarsLinksAndTheInternetRetry) {
    boot();
    dontDestroyCanvas& c = canvas();
    // Draws the row of stars as text, one character per star from the left, so a single comparison
    // checks all five and a failure shows the whole row.
    auto lit = [&] {
        std::string s;
        for (auto& star : c.rateUsStars)
            s += star->activeSelf() ? '*' : '.';
        return s;
    };
    c.openRateUspanelFun();
    EXPECT_EQ(lit(), ".....");
    // The argument is the zero-based star that was pressed, and the press lights that star and
    // those before it: 2 lights three.
    c.showRateUsStarsFun(2);
    EXPECT_EQ(lit(), "***..");
    c.showRateUsStarsFun(0);
    EXPECT_EQ(lit(), "***..") << "earlier stars are never turned off";
    h->advance(0.5f);
    h->tapObject(c.rateUsPanel->gameObject()->find("body/rateBtn"));
    ASSERT_EQ(services().openedUrls().size(), 1u);
    EXPECT_EQ(services().openedUrls()[0], mainmenu::kRateUsLink);
    h->advance(1.3f);
    EXPECT_FALSE(c.rateUsPanel->gameObject()->activeSelf());
    c.openRateUspanelFun();
    EXPECT_EQ(lit(), ".....") << "reopening clears the stars";

    c.privacyPolicyBtn();
    EXPECT_EQ(services().openedUrls().back(), mainmenu::kPrivacyPolicyLink);

    // Without a connection the retry leaves the panel open; with one it closes it.
    c.openInternetPanel();
    services().setInternetReachable(false);
    c.tryAgain_noInternet();
    // The wait is as long as the one after the successful retry below. A panel still active here
    // is therefore staying open and not merely slow to close.
    h->advance(1.0f);
    EXPECT_TRUE(c.noInternetPanel->gameObject()->activeSelf());
    services().setInternetReachable(true);
    c.tryAgain_noInternet();
    h->advance(1.0f);
    EXPECT_FALSE(c.noInternetPanel->gameObject()->activeSelf());
}

// --- completion panel and unlock screen --------------------------------------------------------

// Each opening rebuilds the timeline from the stored index: the slots before it unlocked at once, its
// own slot animated after an unlock screen exit, the others locked.
TEST_F(Shell, TimelineIsRebuiltFromTheLevelIndex) {
    // Covers the first slot, which has none before it, the second, a middle one, and the last,
    // which has none after it.
    for (int c : {0, 1, 3, 6}) {
        SCOPED_TRACE(c);
        boot({{keys::kCurrentLevel, c}, {keys::kTopLevelNumber, c}});
        levelCompletionPanel& p = panel();
        canvas().levelCompletionPanel_OBJ->setActive(true);
        h->step();
        EXPECT_EQ(p.levelCountImage->sprite, "level_count_" + std::to_string(c + 1));
        EXPECT_TRUE(p.levelCountImage->gameObject()->activeSelf());
        EXPECT_FALSE(p.timeline_OBJ->activeSelf());
        EXPECT_FALSE(p.nextBtn->activeSelf());
        // Before the animation the slot at the level's own index still counts as locked. For index
        // 3, slots 0 to 2 are white with full lines, and slots 3 to 6 are neither.
        for (int i = 0; i < 7; ++i) {
            const auto& s = p.MyTimeline[size_t(i)];
            EXPECT_EQ(s.item->color == Color::white(), i < c) << "slot " << i;
            EXPECT_FLOAT_EQ(s.green_line->fillAmount, i < c ? 1.0f : 0.0f) << "slot " << i;
        }

        // Leaves the unlock below as the only source of the single pulse expected.
        clearRecords();
        p.showTimelineProgress();
        EXPECT_TRUE(p.timeline_OBJ->activeSelf());
        // The slot's own sequence is sampled at three times. At 1.25 s its line is animating and
        // its dot is shown, but the item is not yet unlocked; at 2.25 s the item is white and
        // outlined; at 3.05 s the next button is there.
        h->advance(1.25f);
        const auto& mine = p.MyTimeline[size_t(c)];
        EXPECT_TRUE(mine.green_line_anim->enabled());
        EXPECT_TRUE(mine.dot->activeSelf());
        for (int i = 0; i < c; ++i)
            EXPECT_FALSE(p.MyTimeline[size_t(i)].dot->activeSelf());
        EXPECT_FALSE(mine.item->color == Color::white());
        h->advance(1.0f);
        EXPECT_TRUE(mine.item->color == Color::white());
        EXPECT_TRUE(mine.item_outline->activeSelf());
        EXPECT_FLOAT_EQ(mine.green_line->fillAmount, 1);
        EXPECT_EQ(pulses(), 1);
        EXPECT_FALSE(p.nextBtn->activeSelf());
        h->advance(0.8f);
        EXPECT_TRUE(p.nextBtn->activeSelf());
        for (int i = c + 1; i < 7; ++i)
            EXPECT_FALSE(p.MyTimeline[size_t(i)].item->color == Color::white());
    }
}

// Three levels in one run: "Complete" and "Show" were reported for the first only, and the "just
// unlocked" outline piled up on every slot unlocked so far.
TEST_F(Shell, EveryCompletionInARunIsReportedAndOutlinesOnlyItsOwnSlot) {
    boot();
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        // Cleared on each round, so a report left from an earlier level cannot satisfy the checks
        // for this one.
        clearRecords();
        canvas().levelCompletionPanel_OBJ->setActive(true);
        canvas().unlockingScreenScript_OBJ->setActive(true);
        h->step();
        const std::string tag = "LEVEL_" + std::to_string(level + 1);
        EXPECT_TRUE(reported({tag, "Complete"}));
        EXPECT_TRUE(reported({tag, "unlocking_sceen", "Show"}));
        h->advance(0.6f);
        // Rewarded ads are off in this test, so the second level, at the odd index 1, offers this
        // control as well and the loop can leave each screen in the same way.
        h->tapObject(screen().tapToContineOBJ.get());
        h->advance(3.2f);
        // The outline set in the previous round must be gone again: on the third round slots 0 and
        // 1 are unlocked, yet only slot 2 may have it.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(panel().MyTimeline[size_t(i)].item_outline->activeSelf(), i == level) << "slot " << i;
        ASSERT_TRUE(panel().nextBtn->activeSelf());
        h->advance(0.5f);
        // The press moves the index and the counter on, so the next round reports the next tag and
        // animates the next slot.
        h->tapObject(panel().nextBtn.get());
        h->step();
    }
}

// The limit goes by the counter and not by the index. Counter 7 with index 0 is the state after
// the first wrap: the scene is that of level one, but the level number is 8. showTimelineProgress
// then does nothing visible, so the next button cannot come from it.
TEST_F(Shell, FromLevelNumberEightThereIsNoCountPictureNoTimelineAndNoUnlockScreen) {
    boot({{keys::kCurrentLevel, 0}, {keys::kTopLevelNumber, 7}});
    levelCompletionPanel& p = panel();
    canvas().levelCompletionPanel_OBJ->setActive(true);
    h->step();
    EXPECT_FALSE(p.levelCountImage->gameObject()->activeSelf());
    p.showTimelineProgress();
    h->advance(3.0f);
    EXPECT_FALSE(p.timeline_OBJ->activeSelf());
    EXPECT_FALSE(p.nextBtn->activeSelf()) << "only the director's call shows it";
    p.showNextBtn();
    EXPECT_TRUE(p.nextBtn->activeSelf());
}

TEST_F(Shell, UnlockScreenOffersTapOnEvenAndClaimWithLateDeclineOnOddIndices) {
    // With ads on, odd indices get the claim button; with ads off they get the same control as
    // even ones. SetUp puts the flag back for the next test.
    dontDestroyCanvas::rewardedAdsAvailable = true;
    // Even: tap to continue.
    boot({{keys::kCurrentLevel, 2}, {keys::kTopLevelNumber, 2}});
    canvas().levelCompletionPanel_OBJ->setActive(true);
    canvas().unlockingScreenScript_OBJ->setActive(true);
    h->step();
    unlockingScreenScript& s = screen();
    EXPECT_TRUE(s.unlockingScreens[2]->activeSelf());
    EXPECT_FALSE(s.unlockingScreens[1]->activeSelf());
    EXPECT_TRUE(s.tapToContineOBJ->activeSelf());
    EXPECT_FALSE(s.claimBtnOBJ->activeSelf());
    EXPECT_TRUE(reported({"LEVEL_3", "unlocking_sceen", "Show"}));
    EXPECT_EQ(plays("reward"), 1);
    h->advance(0.6f);
    h->tapObject(s.tapToContineOBJ.get());
    EXPECT_TRUE(reported({"LEVEL_3", "unlocking_sceen", "TapToContinueClicked"}));
    EXPECT_FALSE(s.tapToContineOBJ->activeSelf()) << "the exit is taken once";
    EXPECT_TRUE(panel().timeline_OBJ->activeSelf());
    // The exit starts the timeline at once but takes the screen away a second later, so for that
    // time both are active.
    h->advance(0.95f);
    EXPECT_TRUE(canvas().unlockingScreenScript_OBJ->activeSelf());
    h->advance(0.1f);
    EXPECT_FALSE(canvas().unlockingScreenScript_OBJ->activeSelf());

    // Odd: the claim asks for the ad and keeps the screen; the decline comes after 3 s and exits.
    boot({{keys::kCurrentLevel, 1}, {keys::kTopLevelNumber, 1}});
    canvas().levelCompletionPanel_OBJ->setActive(true);
    canvas().unlockingScreenScript_OBJ->setActive(true);
    h->step();
    // Fetched anew because the second boot destroyed the engine that the earlier reference belongs
    // to.
    unlockingScreenScript& o = screen();
    EXPECT_FALSE(o.unlockingScreens[0]->activeSelf());
    EXPECT_TRUE(o.unlockingScreens[1]->activeSelf());
    EXPECT_FALSE(o.tapToContineOBJ->activeSelf());
    EXPECT_TRUE(o.claimBtnOBJ->activeSelf());
    h->advance(0.6f);
    h->tapObject(o.claimBtnOBJ.get());
    EXPECT_TRUE(reported({"LEVEL_2", "unlocking_sceen", "claim_btn_clicked"}));
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "rewardedVideoForClaimBtn");
    EXPECT_TRUE(o.claimBtnOBJ->activeSelf()) << "the screen stays until a reward";
    // The decline is timed from the opening, and the claim press does not restart it. The waits
    // add up to 0.6 + 2.2 = 2.8 s, still too early; the next 0.2 s, with the frame stepped at the
    // start, passes 3 s.
    h->advance(2.2f);
    EXPECT_FALSE(o.noThanksBtn->activeSelf());
    h->advance(0.2f);
    ASSERT_TRUE(o.noThanksBtn->activeSelf());
    h->advance(0.5f);
    h->tapObject(o.noThanksBtn.get());
    EXPECT_TRUE(reported({"LEVEL_2", "unlocking_sceen", "no_thanks_clicked"}));
    EXPECT_TRUE(panel().timeline_OBJ->activeSelf());
    h->advance(1.05f);
    EXPECT_FALSE(canvas().unlockingScreenScript_OBJ->activeSelf());
}

// Without rewarded ads nothing answers the claim button, so the player waited 3 s for "no thanks":
// odd indices offer the tap-to-continue control too.
TEST_F(Shell, WithoutRewardedAdsTheOddUnlockScreenOffersTapToContinue) {
    boot({{keys::kCurrentLevel, 1}, {keys::kTopLevelNumber, 1}});
    canvas().levelCompletionPanel_OBJ->setActive(true);
    canvas().unlockingScreenScript_OBJ->setActive(true);
    h->step();
    unlockingScreenScript& s = screen();
    EXPECT_TRUE(s.tapToContineOBJ->activeSelf());
    EXPECT_FALSE(s.claimBtnOBJ->activeSelf());
    h->advance(0.6f);
    h->tapObject(s.tapToContineOBJ.get());
    EXPECT_TRUE(reported({"LEVEL_2", "unlocking_sceen", "TapToContinueClicked"}));
    // Runs past the time at which the decline would appear, which shows that it does not turn up
    // late after the player has already left the screen.
    h->advance(3.5f);
    EXPECT_FALSE(s.noThanksBtn->activeSelf());
    EXPECT_TRUE(panel().nextBtn->activeSelf());
}

// The claim's reward exits like the others and spares the player the next interstitial once.
TEST_F(Shell, ClaimRewardExitsAndIsConsumedByTheNextButton) {
    boot({{keys::kCurrentLevel, 1}, {keys::kTopLevelNumber, 1}});
    canvas().levelCompletionPanel_OBJ->setActive(true);
    canvas().unlockingScreenScript_OBJ->setActive(true);
    h->advance(0.5f);
    // Called directly, in place of an ad that ran to its end, because without rewarded ads this
    // screen shows no claim button to tap.
    screen().CallBack_ClaimBtnFun();
    EXPECT_TRUE(reported({"LEVEL_2", "unlocking_sceen", "call_back_claim_btn"}));
    EXPECT_TRUE(canvas().isClaimRewardedVideoWatch);
    // Long enough for both the exit from the screen and the timeline that ends by showing the next
    // button.
    h->advance(3.0f);
    EXPECT_FALSE(canvas().unlockingScreenScript_OBJ->activeSelf());
    ASSERT_TRUE(panel().nextBtn->activeSelf());
    h->advance(0.5f);
    h->tapObject(panel().nextBtn.get());
    // The press uses the mark up, so it holds for one level change and does not carry over to the
    // next.
    EXPECT_FALSE(canvas().isClaimRewardedVideoWatch);
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "ZevOzad_Level3");
}

// Follows the burst through its phases: all coins on one point before any frame has run, scattered
// after half a second, and gone once they have reached the counter. The balance stays at 5
// throughout, because paying is left to the caller.
TEST_F(Shell, CoinFlyBurstsSeventeenCoinsFromTheCenterPointToTheCounter) {
    boot({{keys::kCurrentBucks, 5}});
    OverLayCalling& o = *OverLayCalling::Instance;
    CoinBurst& fx = *o.CoinsExample;
    o.MoveBucks();
    ASSERT_EQ(fx.liveCoins(), 17);
    const Vec3 origin = o.CenterPoint->position();
    for (GameObject* coin : fx.gameObject()->children()) {
        const Vec3 p = coin->position();
        EXPECT_NEAR(p.x, origin.x, 1e-4f);
        EXPECT_NEAR(p.y, origin.y, 1e-4f);
    }
    h->advance(0.5f);
    float spread = 0;
    for (GameObject* coin : fx.gameObject()->children())
        spread = std::max(spread, distance(coin->position().xy(), origin.xy()) * Canvas::kUnitsPerWorldUnit);
    EXPECT_GT(spread, 80) << "the coins scatter first";
    h->advance(2.0f);
    EXPECT_EQ(fx.liveCoins(), 0) << "every coin arrived";
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 5) << "the fly does not pay";

    // Scene loads keep the overlay, and a second overlay removes itself.
    canvas().load_the_level();
    h->step();
    EXPECT_TRUE(OverLayCalling::Instance.get() == &o);
    // The first overlay remains the shared instance. A later one gives way and takes its whole
    // object with it, so the overlay component must not be put on an object that has to survive.
    GameObject* twin = h->engine().createObject("twin");
    twin->addComponent<OverLayCalling>();
    h->step();
    EXPECT_TRUE(OverLayCalling::Instance.get() == &o);
    EXPECT_EQ(h->engine().findObject("twin"), nullptr);
}

// The director's outro with the persistent canvas: the panel at once, the bucks 2.6 s later, the unlock
// screen at 3.35 s while the level number is at most 7.
TEST_F(Shell, CompletionPaysFiftyBucksTwoPointSixSecondsAfterThePanel) {
    boot({{keys::kCurrentBucks, 100}});
    GameObject* d = h->engine().createObject("director");
    // The director is added to a plain object beside the stub scene, so its outro is tested
    // against the persistent canvas without a real level.
    GameController* g = d->addComponent<GameController>();
    h->step();
    AnalyticsManager::clearHistory();
    g->showLevelCompletedPanel();
    EXPECT_TRUE(canvas().levelCompletionPanel_OBJ->activeSelf());
    h->step();
    EXPECT_TRUE(reported({"LEVEL_1", "Complete"}));
    // The payment is checked just before and just after its time: the balance is 100 at 2.5 s and
    // 100 + 50 = 150 at 2.65 s.
    h->advance(2.5f);
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 100);
    h->advance(0.15f);
    EXPECT_EQ(prefs().getInt(keys::kCurrentBucks), 150);
    EXPECT_EQ(canvas().bucksText->text, "150");
    EXPECT_FALSE(canvas().unlockingScreenScript_OBJ->activeSelf());
    // Brings the total to 3.4 s, just past the unlock screen's time. The check before this wait
    // makes sure that the screen did not come together with the payment.
    h->advance(0.75f);
    EXPECT_TRUE(canvas().unlockingScreenScript_OBJ->activeSelf());
}

} // namespace
