#pragma once

// A full-screen fade that blocks touches while it is up. The fade object carries a renderer whose
// own material's alpha is faded (a quad in front of the camera, with a box collider that catches
// the touch ray while the fade is in); a fade object on a canvas may use a UiImage instead, whose
// alpha is faded and whose raycast target flag catches the touches.
#include "engine/core/state_table.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace engine {
class BoxCollider;
class Material;
class UiImage;
}  // namespace engine

namespace game {

class ScreenFade;
struct ScreenFadeOfWorld {
    ScreenFade* screenFade = nullptr;
};

class ScreenFade : public engine::Component {
  public:
    // The last fade object of this thread's world that was enabled.
    static constexpr auto screenFade = engine::FieldOf(&ScreenFadeOfWorld::screenFade);

    // The material of this object's own renderer, taken when first enabled.
    engine::Material* thisMaterial = nullptr;
    // Alpha change per frame.
    float fadeRate = 0.01f;

    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Catches touches, then raises the alpha frame by frame to 1.
    void ShowFadeInEffect();
    // Lowers the alpha frame by frame to 0, then lets touches through again.
    void ShowFadeOutEffect();

    float alpha() const;

  private:
    engine::Routine FadeIn();
    engine::Routine FadeOut();
    void SetAlpha(float a);
    void SetBlocking(bool blocking);

    engine::UiImage* m_image = nullptr;
    engine::BoxCollider* m_collider = nullptr;
    engine::RoutineHandle m_fade;
};

}  // namespace game
