// UI pointer events through the harness: taps click buttons, a press released elsewhere does not,
// canvas groups that block (or let through) the pointer, raycast targets, masks and canvas order.
#include "EngineTesting.h"

#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace {

using cw::Button;
using cw::GameObject;
using cw::Vec2;

// Drives a real engine through the harness, sending pointer events at screen points and checking
// which buttons answer. Every button made by the helper appends its name to the shared `clicks`
// string, separated by spaces, so one comparison shows which buttons fired, how often and in what
// order. Buttons placed at the default offset overlap exactly, which is how the tests on stacking
// decide who catches a tap. The string is not cleared within a test, so later expectations include
// the earlier clicks.
class EngineUi : public ::testing::Test {
protected:
    // A 300 x 120 button with an image at `anchored` canvas units from the centre of `parent`.
    Button* button(const char* name, GameObject* parent, Vec2 anchored = {0, 300}) {
        GameObject* o = e.createRect(name, parent);
        o->setAnchoredPosition(anchored);
        o->setSizeDelta({300, 120});
        o->addComponent<cw::Image>();
        auto* b = o->addComponent<Button>();
        // The lambda keeps the bare `name` pointer, so pass a literal or a string that outlives
        // the button.
        b->addListener([this, name] { clicks += std::string(clicks.empty() ? "" : " ") + name; });
        return b;
    }

    cw::Harness h; // 1080 x 1920 screen: one pixel is one canvas unit, (540, 960) the centre
    // Members initialise in declaration order: `e` refers into `h` and `canvas` is built from `e`,
    // so `h` has to stay first.
    cw::Engine& e = h.engine();
    GameObject* canvas = cwtest::makeCanvas(e);
    std::string clicks;
};

TEST_F(EngineUi, TapClicksTheButtonOnceAndTheToolsStillSeeThePointer) {
    Button* b = button("play", canvas);
    int downs = 0, ups = 0, onClicks = 0;
    b->onDown = [&] { ++downs; };
    b->onUp = [&] { ++ups; };
    b->onClick = [&] { ++onClicks; };
    // The default offset of 300 above the centre gives y = 960 + 300 = 1260, so screen y grows
    // upwards.
    const Vec2 at = h.screenPointOf(b->gameObject());
    EXPECT_NEAR(540, at.x, 1e-2f);
    EXPECT_NEAR(1260, at.y, 1e-2f);

    // Press and release go in separate frames so that the held state can be checked before any
    // click is due.
    h.pointerDown(at);
    h.step();
    EXPECT_TRUE(b->pressed());
    EXPECT_TRUE(e.input().pointerDown()) << "the raw pointer is not swallowed";
    EXPECT_TRUE(e.ui().pointerOverUi());
    EXPECT_EQ("", clicks);
    h.pointerUp(at);
    h.step();
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ("play", clicks);
    EXPECT_EQ(1, downs);
    EXPECT_EQ(1, ups);
    EXPECT_EQ(1, onClicks);
    // Three more frames without input: the click must not be reported again.
    h.step(3);
    EXPECT_EQ("play", clicks);
}

TEST_F(EngineUi, PressReleasedElsewhereDoesNotClick) {
    Button* b = button("play", canvas);
    int ups = 0;
    b->onUp = [&] { ++ups; };
    // The button covers x 390 to 690 and y 1200 to 1320, so both (540, 200) and (700, 1000) miss
    // it.
    const Vec2 on = h.screenPointOf(b->gameObject()), off{540, 200};
    h.drag({on, {700, 1000}, off});
    EXPECT_EQ("", clicks);
    EXPECT_EQ(1, ups) << "the pressed element still hears the release";
    h.drag({off, on});
    EXPECT_EQ("", clicks) << "nor does a press that starts elsewhere";
    h.drag({on, off, on});
    EXPECT_EQ("play", clicks) << "released back over it: a click";
}

TEST_F(EngineUi, CanvasGroupThatBlocksRaycastsTakesThePointer) {
    button("back", canvas);
    GameObject* panel = e.createRect("panel", canvas);
    panel->stretchToParent();
    auto* group = panel->addComponent<cw::CanvasGroup>();
    // The panel fills the canvas, so its centre is the canvas's and this button lies exactly over
    // "back".
    button("front", panel);
    const Vec2 at = h.screenPointOf(e.findObject("front"));

    h.tap(at);
    EXPECT_EQ("front", clicks) << "the later sibling is on top";
    group->interactable = false;
    h.tap(at);
    EXPECT_EQ("front", clicks) << "a non-interactable group still catches the pointer";
    group->blocksRaycasts = false;
    h.tap(at);
    EXPECT_EQ("front back", clicks) << "a group that does not block lets the pointer through";
    // The group is restored first, so that only the image's own flag can explain the tap reaching
    // "back".
    group->blocksRaycasts = true;
    group->interactable = true;
    e.findObject("front")->getComponent<cw::Image>()->raycastTarget = false;
    h.tap(at);
    EXPECT_EQ("front back back", clicks) << "an image that is not a raycast target is transparent";
}

TEST_F(EngineUi, InactiveOrNonInteractableButtonsDoNotClick) {
    Button* b = button("play", canvas);
    const Vec2 at = h.screenPointOf(b->gameObject());
    b->interactable = false;
    h.tap(at);
    b->interactable = true;
    b->gameObject()->setActive(false);
    h.tap(at);
    EXPECT_EQ("", clicks);
    EXPECT_FALSE(e.ui().pointerOverUi());
    // The same button clicks once restored, which shows that the two flags alone kept the earlier
    // taps silent.
    b->gameObject()->setActive(true);
    h.tapObject(b->gameObject());
    EXPECT_EQ("play", clicks);
}

TEST_F(EngineUi, MaskClipsWhatItsChildrenCatch) {
    GameObject* window = e.createRect("window", canvas);
    window->setSizeDelta({400, 400});
    window->addComponent<cw::Mask>();
    Button* inside = button("inside", window, {0, 0});
    // The window reaches 200 units above its centre, while this button spans 240 to 360, so it is
    // wholly clipped.
    Button* outside = button("outside", window, {0, 300}); // beyond the window's top edge
    h.tapObject(outside->gameObject());
    h.tapObject(inside->gameObject());
    EXPECT_EQ("inside", clicks);
}

TEST_F(EngineUi, HigherSortingOrderCanvasIsOnTopWhateverTheHierarchy) {
    canvas->getComponent<cw::Canvas>()->sortingOrder = 5;
    button("high", canvas);
    GameObject* later = cwtest::makeCanvas(e, 0);
    button("low", later);
    // Both buttons share one screen point, so a tap aimed at "low" lands on whichever canvas is on
    // top.
    h.tapObject(e.findObject("low"));
    EXPECT_EQ("high", clicks);
}

// A panel at scale 0 (closed, or about to pop open) has no inverse transform; the identity stood in
// for it and the invisible panel caught every tap near the middle of the screen.
TEST_F(EngineUi, PanelScaledToZeroCatchesNothing) {
    button("behind", canvas);
    GameObject* panel = e.createRect("panel", canvas);
    panel->setSizeDelta({1080, 1920});
    panel->addComponent<cw::Image>();
    button("popup", panel);
    panel->setLocalScale(0);
    h.tap(h.screenPointOf(e.findObject("behind")));
    // The collapsed panel's own centre, well below "behind", which starts at y 1200; nothing
    // should be hit here.
    h.tap({540, 960});
    EXPECT_EQ("behind", clicks);
    EXPECT_EQ(nullptr, e.ui().raycast({540, 960}));
}

TEST_F(EngineUi, ButtonDestroyedByItsOwnClickIsSafe) {
    Button* b = button("once", canvas);
    // Added after the helper's recording listener and before the " second" one, so the destruction
    // falls in the middle of the list.
    b->addListener([this, b] { e.destroy(b->gameObject()); });
    b->addListener([this] { clicks += " second"; });
    h.tapObject(b->gameObject());
    h.step();
    EXPECT_EQ("once second", clicks) << "destroyed at the end of the frame: its listeners all ran";
    EXPECT_EQ(nullptr, e.findObject("once"));
}

} // namespace
