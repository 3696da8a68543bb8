#pragma once
// The game's sounds: every clip its scenes play, synthesised from code on first use (the repository holds
// no audio files). The recipes live in this folder, one family per file, named in one table.
#include "platform/audio/ClipSource.h"

namespace cw {
class Engine;
}

namespace sound {

// The game's clips, in the order of the recipe table. Lives for the whole program.
const cw::ClipSource& gameClips();

// Makes the engine's audio play the game's clips. Once per engine, before a scene plays a sound (the
// scene registration does it).
void registerGameSounds(cw::Engine& engine);

} // namespace sound
