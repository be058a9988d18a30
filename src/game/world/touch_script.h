#pragma once

#include "engine/core/state_table.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {
class Node;
}

namespace game {

// What the touch dispatcher of one world publishes.
struct TouchScriptPublished {
    engine::Node* TouchingObject = nullptr;
    engine::Node* TouchedObject = nullptr;
    engine::Node* ClickedObject = nullptr;
    bool isPopupPresent = false;
};

// The one touch dispatcher of the world. Every frame it casts a ray from the main camera through
// the first touch and publishes what it finds; trucks, workers, process lines and the next
// factory's building poll these fields in their own updates. It calls no one. The fields are the
// ones of the world of this thread.
//
// A tap is a touch that begins and ends on the same object without the camera panning in between
// (a real pan calls ClearCurrTouchObject). Holding a finger on an object shows in TouchingObject.
class TouchScript : public engine::Component, public engine::Singleton<TouchScript> {
  public:
    // The object hit when the current touch began; cleared when it ends.
    static constexpr auto TouchingObject = engine::FieldOf(&TouchScriptPublished::TouchingObject);
    // The object hit when the last touch ended; cleared when a touch begins.
    static constexpr auto TouchedObject = engine::FieldOf(&TouchScriptPublished::TouchedObject);
    // The object of a completed tap; cleared when a touch begins and by the consumer that acts on it.
    static constexpr auto ClickedObject = engine::FieldOf(&TouchScriptPublished::ClickedObject);
    // A popup or a blocking tutorial step is open: touches are not processed and the camera ignores
    // input.
    static constexpr auto isPopupPresent = engine::FieldOf(&TouchScriptPublished::isPopupPresent);

    // Back to a quiet start (a new world, a test).
    static void ResetPublished();

    // The object the current touch began on.
    engine::Node* currObj = nullptr;
    // Both values lead to the same processing; kept for the scene files.
    bool MultiplatformTouch = true;
    // Physics layers a tap ray can hit.
    int touchLayer = -1;

    // Forgets the object the current touch began on, so the lift cannot complete a tap.
    void ClearCurrTouchObject() { currObj = nullptr; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    engine::Node* HitUnderFirstTouch() const;
};

}  // namespace game
