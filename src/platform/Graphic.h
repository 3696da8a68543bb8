#pragma once
// Anything drawn with a colour: UI images and texts, world sprites.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cw {

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true; // UI only: catches the pointer
    float alpha() const { return color.a; }
    void setAlpha(float a) { color.a = a; }
};

} // namespace cw
