#pragma once
// The UI model: canvas, images (with fill), texts, buttons, pointer handlers, canvas groups, masks and
// scroll views, on UI rects. Positions and sizes are canvas units of the 1080 x 1920 reference canvas.
#include "platform/Graphic.h"
#include "platform/GameObject.h"

#include <functional>
#include <string>
#include <vector>

namespace cw {

// The root of a UI tree. The canvas scaler keeps the 1080 x 1920 reference in view: the root rect
// has that size and the camera fits it to the screen (DESIGN: canvas units -> world units / 192).
class Canvas : public Component {
public:
    int sortingOrder = 0; // canvases draw in this order, over the world sprites
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    static constexpr float kUnitsPerWorldUnit = 192;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    std::string sprite; // atlas sprite name; empty draws a plain coloured rect
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0; // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
};

enum class TextAlign { Left, Center, Right };

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text; // UTF-8
    float fontSize = 48; // canvas units
    TextAlign align = TextAlign::Center;
    bool bold = false;
    Color outline = Color::clear(); // outline colour; alpha 0 for none
};

// Receives pointer events on its rect (the topmost raycast target under the pointer decides).
class PointerHandler : public Component {
public:
    std::function<void()> onDown;
    std::function<void()> onUp;
    std::function<void()> onClick; // released over the same element it was pressed on
};

// A button: a pointer handler with an interactable flag, a pressed look and click listeners.
class Button : public PointerHandler {
public:
    bool interactable = true;
    float pressedScale = 0.93f; // the pressed look: the button shrinks while held
    void addListener(std::function<void()> fn) { m_listeners.push_back(std::move(fn)); }
    void removeAllListeners() { m_listeners.clear(); }
    // What a click does (the UI system calls it; tests and bots may too).
    void click();
    bool pressed() const { return m_pressed; }

private:
    friend class UiSystem;
    std::vector<std::function<void()>> m_listeners;
    bool m_pressed = false;
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true; // false: nothing under it catches the pointer
};

// Clips the children to this rect (and to the image's sprite shape when it has one).
class Mask : public Component {
public:
    bool showMaskGraphic = true;
};

// A scrolling view: drag moves `content` inside this rect; it glides on and stops at the edges.
class ScrollView : public Component {
public:
    Ref<GameObject> content;
    bool horizontal = false;
    bool vertical = true;
    float deceleration = 0.135f; // velocity kept per second
    Vec2 velocity{};
    void scrollTo(Vec2 normalized); // 0..1 per axis: 0 is the start (left/top)

private:
    friend class UiSystem;
    void clamp();
};

} // namespace cw
