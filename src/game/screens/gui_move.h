#pragma once

// An element of a screen that slides in when its screen opens and out when it closes: it rests
// at targetPos while the screen is open and goes to exitPos when it closes (back to where it
// started when exitPos is the zero vector). Slides run on real time unless ignoreTimeScale is
// off, and ease out exponentially.
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Node;
}

namespace game {

class GuiMove : public engine::Component {
  public:
    engine::Vec3 targetPos{0.f};
    engine::Vec3 exitPos{0.f};
    bool ignoreTimeScale = true;
    // All three positions are local to the parent; when false, world positions.
    bool isLocal = true;
    float tweenDuration = 0.5f;
    // Where the element stood when it was created (local or world per isLocal).
    engine::Vec3 initPos{0.f};

    // Puts the element at initPos and moves it to targetPos (sliding when shouldTween). Nothing
    // happens while the element's own active flag is off.
    void InitialseCompement(bool shouldTween);
    // Moves the element to exitPos, or to initPos when exitPos is zero. Nothing happens while the
    // element's own active flag is off.
    void Reset(bool shouldTween);
    // Sets the position at once, or slides there from wherever the element stands.
    void MoveToPos(bool shouldTween, const engine::Vec3& pos);

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;

  protected:
    engine::Node* trans = nullptr;

  private:
    void Place(const engine::Vec3& pos);
};

}  // namespace game
