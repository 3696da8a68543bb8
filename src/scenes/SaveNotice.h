#pragma once
// The notice shown on the persistent canvas while progress cannot be saved (a full disk, refused browser
// storage): a red banner under the heads-up display. The canvas shows and hides it.
#include "platform/Engine.h"

class dontDestroyCanvas;

namespace scenes {
void makeSaveNotice(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
} // namespace scenes
