#pragma once
// The render functions of the game's sounds, one family per file. Each fills the whole track it is given
// with one clip; SoundRecipes.cpp names them, sets their lengths and loudness and finishes them.
//
// Loops get a track longer than their period; the surplus is crossfaded into the start when the clip is
// finished, so render functions just keep going. Levels inside a render function are relative: the
// finishing step sets each clip's loudness.
#include "sound/SynthKit.h"

namespace sound {

using synth::Rng;
using synth::Track;

// UiSounds.cpp
void renderUiClick(Track& tr, Rng& rng);
void renderToggle(Track& tr, Rng& rng);
void renderPanelShow(Track& tr, Rng& rng);

// WashSounds.cpp
void renderWaterJet(Track& tr, Rng& rng);
void renderWaterFan(Track& tr, Rng& rng);
void renderWaterTurbo(Track& tr, Rng& rng);
void renderSoapFoam(Track& tr, Rng& rng);
void renderSpongeScrub(Track& tr, Rng& rng);
void renderBrush(Track& tr, Rng& rng);
void renderRollerBrush(Track& tr, Rng& rng);
void renderBlower(Track& tr, Rng& rng);

// CarSounds.cpp
void renderEngine(Track& tr, Rng& rng);
void renderCarGo(Track& tr, Rng& rng);
void renderBrakes(Track& tr, Rng& rng);
void renderRampUp(Track& tr, Rng& rng);
void renderRampDown(Track& tr, Rng& rng);

// RepairSounds.cpp
void renderGlassCrack(Track& tr, Rng& rng);
void renderGlassBreak(Track& tr, Rng& rng);
void renderMetalKnock(Track& tr, Rng& rng);
void renderWallKnock(Track& tr, Rng& rng);
void renderHeatGun(Track& tr, Rng& rng);
void renderSander(Track& tr, Rng& rng);
void renderSprayPaint(Track& tr, Rng& rng);
void renderPolisher(Track& tr, Rng& rng);
void renderAirPumpStroke(Track& tr, Rng& rng);
void renderAirPumpStroke2(Track& tr, Rng& rng);
void renderAirPumpStroke3(Track& tr, Rng& rng);
void renderAirPumpStroke4(Track& tr, Rng& rng);
void renderAirPumpStroke5(Track& tr, Rng& rng);
void renderTyreChange(Track& tr, Rng& rng);
void renderSticker(Track& tr, Rng& rng);
void renderSiren(Track& tr, Rng& rng);
void renderWindscreenSwap(Track& tr, Rng& rng);
void renderFillerSquelch(Track& tr, Rng& rng);
void renderScraper(Track& tr, Rng& rng);

// RewardSounds.cpp
void renderCoin(Track& tr, Rng& rng);
void renderCoins(Track& tr, Rng& rng);
void renderTaskComplete(Track& tr, Rng& rng);
void renderLevelComplete(Track& tr, Rng& rng);
void renderZoom(Track& tr, Rng& rng);
void renderReward(Track& tr, Rng& rng);

// VoiceSounds.cpp
void renderSpeechBlip(Track& tr, Rng& rng);
void renderTextReveal(Track& tr, Rng& rng);

// MusicLoop.cpp: renderMusicLoop (MusicLoop.h).

} // namespace sound
