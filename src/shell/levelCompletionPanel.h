#pragma once
// The completion panel on the persistent canvas: the level count picture, the item timeline (seven
// slots, one per level of the first pass) and the next button that advances to the next level.
//
// The level director activates the panel when a level is finished. Its slots are chosen by the level
// index of the level just completed ("zev_ozad_current_level", advanced only by the next button) and its
// gates by the level number: the timeline runs while the number is at most 7; from 8 on the director
// shows the next button directly and the level count picture is hidden. Nothing of the timeline is
// stored: each opening rebuilds it from the index.
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/ui/Ui.h"

#include <string>
#include <vector>

class levelCompletionPanel : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    struct timeline_data {
        ObjRef parentObj;                      // the slot's root (not used by code)
        cw::Ref<cw::Image> green_line;         // line leading to the slot; fill 1 = fully drawn
        cw::Ref<cw::Animator> green_line_anim; // draws the line; enabled to play it
        ObjRef dot;                            // marker of the slot now being unlocked
        cw::Ref<cw::Image> item;               // the slot's item; white when unlocked, scene tint when locked
        ObjRef item_outline;                   // highlight of the slot just unlocked
        cw::Ref<cw::ParticleSystem> openParticles;
    };

    levelCompletionPanel();

    ObjRef nextBtn;
    std::vector<timeline_data> MyTimeline;      // by level index 0..6
    std::vector<std::string> levelCountSprites; // by level index 0..6
    cw::Ref<cw::Image> levelCountImage;
    ObjRef timeline_OBJ;
    // The level count pictures' native size, canvas units (they share one size).
    cw::Vec2 levelCountNativeSize{560, 150};

    void showTimelineProgress();
    void unlockAlreadyUnlockedItems();
    void unlocTheItem();
    void unlockTheItem();
    void showNextBtn();
    void nextBtnFun();

protected:
    void onEnable() override;

private:
    int levelIndex() const;
    timeline_data* slot(int index);
};
