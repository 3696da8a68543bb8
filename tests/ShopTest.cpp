// The shop: tool looks bought with bucks. Low funds only below the price; a purchase takes the price
// and records the look as owned in one write; an owned look is shown as owned and never bought twice;
// the tools in play wear the look in use.
#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/MainMenu.h"
#include "scenes/Scenes.h"
#include "shell/SavedState.h"
#include "shell/ToolLooks.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>

using namespace cw;

namespace {

const ToolLooks::Look& look(const char* id) {
    const ToolLooks::Look* l = ToolLooks::find(id);
    EXPECT_NE(l, nullptr) << id;
    return l ? *l : ToolLooks::catalogue().front();
}

int indexOf(const char* id) {
    return int(&look(id) - ToolLooks::catalogue().data());
}

// A store that records what reached its "disk" and can refuse every write.
class DiskStore final : public Preferences {
public:
    std::map<std::string, Value> disk;
    int batches = 0;
    bool full = false;

protected:
    bool writeBatch(const Batch& batch, std::string& error) override {
        if (full) {
            error = "no space left";
            return false;
        }
        ++batches;
        if (batch.wipe) disk.clear();
        for (const auto& [key, value] : batch.changes)
            if (value)
                disk[key] = *value;
            else
                disk.erase(key);
        return true;
    }
    std::string where() const override { return "the test disk"; }
};

TEST(ToolLooks, APurchaseReachesTheDiskAsOneWriteOrNotAtAll) {
    const ToolLooks::Look& ocean = look("water_gun_ocean");
    DiskStore s;
    s.setInt(keys::kCurrentBucks, ocean.price + 7);
    s.batches = 0;
    s.full = true;
    EXPECT_EQ(ToolLooks::buy(s, ocean), ToolLooks::Purchase::Bought);
    EXPECT_EQ(*Preferences::asInt(s.disk.at(keys::kCurrentBucks)), ocean.price + 7) << "no deduction on disk";
    EXPECT_EQ(s.disk.count("zev_ozad_look_owned_water_gun_ocean"), 0u) << "not owned on disk";
    s.full = false;
    EXPECT_TRUE(s.retrySave());
    EXPECT_EQ(s.batches, 1) << "price, ownership and selection in one unit";
    EXPECT_EQ(*Preferences::asInt(s.disk.at(keys::kCurrentBucks)), 7);
    EXPECT_EQ(*Preferences::asInt(s.disk.at("zev_ozad_look_owned_water_gun_ocean")), 1);
    EXPECT_EQ(&ToolLooks::selected(s, "water_gun"), &ocean);
}

// What a card press does for each balance, and that an owned look is never paid again.
TEST(ToolLooks, LowFundsOnlyBelowThePriceAndNoSecondPurchase) {
    const ToolLooks::Look& candy = look("water_gun_candy");
    struct Case {
        int balance;
        ToolLooks::Purchase result;
        int balanceAfter;
    };
    const Case cases[] = {
        {candy.price - 1, ToolLooks::Purchase::LowFunds, candy.price - 1},
        {candy.price, ToolLooks::Purchase::Bought, 0},
        {candy.price + 1000, ToolLooks::Purchase::Bought, 1000},
        {INT_MAX, ToolLooks::Purchase::Bought, INT_MAX - candy.price},
        {-5, ToolLooks::Purchase::LowFunds, -5}, // a damaged balance buys nothing
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.balance);
        auto p = makeMemoryPreferences();
        p->setInt(keys::kCurrentBucks, k.balance);
        EXPECT_EQ(ToolLooks::buy(*p, candy), k.result);
        EXPECT_EQ(p->getInt(keys::kCurrentBucks), k.balanceAfter);
        EXPECT_EQ(ToolLooks::owned(*p, candy), k.result == ToolLooks::Purchase::Bought);
        EXPECT_EQ(ToolLooks::buy(*p, candy), k.result == ToolLooks::Purchase::Bought
                                                 ? ToolLooks::Purchase::AlreadyOwned
                                                 : ToolLooks::Purchase::LowFunds);
        EXPECT_EQ(p->getInt(keys::kCurrentBucks), k.balanceAfter) << "never paid twice";
    }
    // A stored selection that is not owned, not known, or of another tool reads as the classic look.
    auto p = makeMemoryPreferences();
    for (const char* stored : {"water_gun_candy", "no_such_look", "sponge_sky"}) {
        p->setString("zev_ozad_look_water_gun", stored);
        EXPECT_STREQ(ToolLooks::selected(*p, "water_gun").sprite, "tool_water_gun") << stored;
    }
    EXPECT_FALSE(ToolLooks::select(*p, candy));
}

// --- the shop panel on the canvas -----------------------------------------------------------------

class Shop : public ::testing::Test {
protected:
    std::unique_ptr<Harness> h;

    void boot(int bucks) {
        h = std::make_unique<Harness>();
        h->prefs().setInt(keys::kCurrentBucks, bucks);
        for (const char* scene : SavedState::kLevelScenes)
            h->engine().scenes().registerScene(scene, [](Engine&) {});
        registerMainMenuScene(h->engine());
        ASSERT_TRUE(h->engine().scenes().loadSceneNow(SavedState::kMainMenuScene));
        h->step();
        ASSERT_TRUE(dontDestroyCanvas::get());
        canvas().shopBtnFun();
        h->advance(0.5f);
    }
    dontDestroyCanvas& canvas() { return *dontDestroyCanvas::get(); }
    const dontDestroyCanvas::ShopCard& card(const char* id) {
        for (const auto& c : canvas().shopCards)
            if (c.look == indexOf(id)) return c;
        ADD_FAILURE() << "no card for " << id;
        return canvas().shopCards.front();
    }
    GameObject* cardObject(const char* id) { return card(id).price->parent(); }
    bool lowFundsShown() { return canvas().lowFundsPanel->gameObject()->activeSelf(); }
};

// Every card used to open the low-funds panel whatever the balance.
TEST_F(Shop, ACardTheBalanceCoversBuysItsLookAndShowsItAsOwned) {
    const ToolLooks::Look& mint = look("soap_gun_mint");
    boot(mint.price - 1);
    canvas().shopMenuBtn(1);
    h->tapObject(cardObject("soap_gun_mint"));
    h->step();
    EXPECT_TRUE(lowFundsShown()) << "one buck short";
    EXPECT_EQ(h->prefs().getInt(keys::kCurrentBucks), mint.price - 1);
    canvas().closeLowFundsPanelBtnFun();
    h->advance(1);

    h->prefs().setInt(keys::kCurrentBucks, mint.price + 50);
    h->tapObject(cardObject("soap_gun_mint"));
    h->step();
    EXPECT_FALSE(lowFundsShown());
    EXPECT_EQ(h->prefs().getInt(keys::kCurrentBucks), 50);
    EXPECT_EQ(canvas().bucksText->text, "50");
    EXPECT_FALSE(card("soap_gun_mint").price->activeSelf());
    EXPECT_TRUE(card("soap_gun_mint").equipped->activeSelf());
    EXPECT_TRUE(card("soap_gun_mint").frame->activeSelf());
    EXPECT_TRUE(card("soap_gun").owned->activeSelf()) << "the classic look: owned, no longer in use";
    EXPECT_FALSE(card("soap_gun").frame->activeSelf());

    // Pressed again: still owned, nothing paid; the classic look goes back in use for nothing.
    h->tapObject(cardObject("soap_gun_mint"));
    h->step();
    h->tapObject(cardObject("soap_gun"));
    h->step();
    EXPECT_EQ(h->prefs().getInt(keys::kCurrentBucks), 50);
    EXPECT_FALSE(lowFundsShown());
    EXPECT_TRUE(card("soap_gun_mint").owned->activeSelf());
    EXPECT_TRUE(card("soap_gun").equipped->activeSelf());
    EXPECT_TRUE(card("sponge_sky").price->activeSelf()) << "the other tools' looks are untouched";
}

// --- the tools wear the look in use ----------------------------------------------------------------

const SpriteRenderer* bodyOf(const DragMyTool2D* tool) {
    const GameObject* body = tool ? tool->gameObject()->find("body") : nullptr;
    return body ? body->getComponent<SpriteRenderer>() : nullptr;
}

TEST(ToolLooksInPlay, TheToolsWearTheLookInUseAndFollowANewChoice) {
    Harness h;
    h.prefs().setInt(keys::kCurrentBucks, 10000);
    ASSERT_EQ(ToolLooks::buy(h.prefs(), look("water_gun_lime")), ToolLooks::Purchase::Bought);
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel1));
    h.step();
    GameController* gc = GameController::instance.get();
    ASSERT_NE(gc, nullptr);
    const SpriteRenderer* first = bodyOf(gc->washTool_initial.get());
    const SpriteRenderer* rinse = bodyOf(gc->washTool.get());
    const SpriteRenderer* soap = bodyOf(gc->soapTool.get());
    ASSERT_TRUE(first && rinse && soap);
    EXPECT_EQ(first->sprite, "tool_water_gun_lime");
    EXPECT_EQ(rinse->sprite, "tool_water_gun_lime");
    EXPECT_EQ(soap->sprite, "tool_soap_gun") << "no soap gun look bought";

    // A choice made while the tools wait (the shop is open before the level starts) is worn when they
    // come in; one made while a tool is out shows at once.
    ASSERT_EQ(ToolLooks::buy(h.prefs(), look("soap_gun_grape")), ToolLooks::Purchase::Bought);
    GameObject* soapTool = gc->soapTool->gameObject();
    soapTool->setActive(false);
    h.step();
    soapTool->setActive(true);
    h.step();
    EXPECT_EQ(soap->sprite, "tool_soap_gun_grape");
    ASSERT_TRUE(ToolLooks::select(h.prefs(), look("soap_gun")));
    h.step();
    EXPECT_EQ(soap->sprite, "tool_soap_gun");
}

} // namespace
