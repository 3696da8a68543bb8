// Scene registration and the autoplay helpers.
#include "scenes/Scenes.h"

#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/SceneManager.h"
#include "scenes/MainMenu.h"
#include "shell/SavedState.h"
#include "sound/GameSounds.h"
#include "tools/DragMyTool2D.h"

void registerScenes(cw::Engine& engine) {
    sound::registerGameSounds(engine);
    // The callback runs later and holds the engine by reference, so the engine must outlive it. A
    // scene registered below also needs an entry in kScenes in SceneClips.cpp; without one,
    // clipsToHold falls back to every clip in the bank.
    engine.audio().setSceneClips(
        [&engine](const std::string& scene, bool endCued) { return scenes::clipsToHold(engine, scene, endCued); });
    engine.scenes().registerScene(SavedState::kSplashScene, scenes::buildSplash);
    registerMainMenuScene(engine);
    engine.scenes().registerScene(scenes::kLevel1, scenes::buildLevel1);
    engine.scenes().registerScene(scenes::kLevel2D, scenes::buildLevel2D);
    engine.scenes().registerScene(scenes::kLevel2DTyres, scenes::buildLevel2DTyres);
    engine.scenes().registerScene(scenes::kLevel5, scenes::buildLevel5);
    engine.scenes().registerScene(scenes::kLevel7, scenes::buildLevel7);
    engine.scenes().registerScene(scenes::kLevel2, scenes::buildLevel2);
    engine.scenes().registerScene(scenes::kLevel4, scenes::buildLevel4);
    engine.scenes().registerScene(scenes::kLevel3, scenes::buildLevel3);
    engine.scenes().registerScene(scenes::kLevel6, scenes::buildLevel6);
}

std::vector<cw::Vec2> liveProgressTargets(const DragMyTool2D& tool) {
    std::vector<cw::Vec2> out;
    for (const auto& cell : tool.collidersOBJ) {
        cw::GameObject* o = cell.get();
        // Skips empty references and cells switched off, themselves or through a parent, so the
        // list shrinks as the task advances.
        if (!o || !o->activeInHierarchy()) continue;
        const auto* box = o->getComponent<cw::BoxCollider2D>();
        // The offset is in the cell's own units, so it goes through the full transform: an
        // unrotated cell at {100, 50} with scale 2 and offset {10, 0} gives {120, 50}. Without a
        // box, the cell's origin serves.
        const cw::Vec2 local = box ? box->offset : cw::Vec2{};
        out.push_back(o->transformPoint(cw::Vec3{local, 0}).xy());
    }
    return out;
}

cw::Vec2 pointerForToolTip(const DragMyTool2D& tool, cw::Vec2 tipWorld) {
    const cw::Vec2 toolPos = tool.gameObject()->position().xy();
    // With no raycastPoint the tip is the tool's own position, and the target comes back
    // unchanged.
    const cw::Vec2 tipPos = tool.raycastPoint ? tool.raycastPoint->position().xy() : toolPos;
    // A tool at {2, 1} with its tip at {2, 3} needs the pointer at {5, 3} to touch {5, 5}.
    return tipWorld - (tipPos - toolPos);
}
