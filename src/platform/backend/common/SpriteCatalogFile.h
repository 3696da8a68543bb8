#pragma once
// Fills the engine's sprite catalog from the atlas description the art build writes (atlas.json), shared by
// the back-ends that create an engine: headless (and its test harness), desktop and browser.
#include "platform/SpriteCatalog.h"

#include <string>

namespace cw {

// Reads {"sprites":{name:{w,h,ppu,anchors,outline}}}; on failure leaves the catalog as it was and says why.
bool parseSpriteCatalog(const std::string& atlasJsonText, SpriteCatalog& catalog, std::string* error);
// Reads "<dir>/atlas.json".
bool loadSpriteCatalog(const std::string& dir, SpriteCatalog& catalog, std::string* error);

} // namespace cw
