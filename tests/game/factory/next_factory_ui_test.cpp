// The next factory's label: hidden until the factory is next to build, then over its label spot on
// screen wherever the camera goes (off screen too), with the build price; hidden once bought.
#include "game/factory/next_factory_ui.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_text.h"
#include "game/rules/big_integer.h"

namespace game {
namespace {

TEST(NextFactoryUI, StaysOverItsSpotWhereverTheCameraGoes) {
    engine::World world{5};
    world.MakeCurrent();
    world.input().SetScreenSize(1080, 1920);
    engine::Node* camNode = world.CreateNode("Main Camera");
    camNode->SetPosition({0, 10, 0});
    camNode->SetLocalEulerAngles({90, 0, 0});
    auto* camera = camNode->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 10.f;  // 11.25 x 20 on the ground

    engine::Node* canvas = world.CreateNode("LabelCanvas");
    canvas->AddComponent<engine::Canvas>();
    engine::Node* labelNode = world.CreateNode("NextFactoryLabel", canvas);
    labelNode->AddComponent<engine::RectTransform>();
    engine::Node* price = world.CreateNode("Price", labelNode);
    auto* priceText = price->AddComponent<engine::UiText>();
    auto* label = labelNode->AddComponent<NextFactoryUI>();
    EXPECT_FALSE(labelNode->activeSelf()) << "hidden until the factory is next";

    // The spot is 2 below the label's point: the label hangs 2 above it, which looks the same
    // from straight above.
    label->Init({2.8125f, -2.f, 5.f});
    label->SetPrice(BigInteger(1500));
    EXPECT_TRUE(labelNode->activeSelf());
    EXPECT_EQ(priceText->text, "1.5K");
    world.Step(1.0 / 60.0);
    EXPECT_NEAR(labelNode->localPosition().x, 270.f, 0.5f);
    EXPECT_NEAR(labelNode->localPosition().y, 480.f, 0.5f);

    // The camera pans a whole view to the right: the label follows, off the left of the screen.
    camNode->SetPosition({11.25f, 10, 0});
    world.Step(1.0 / 60.0);
    EXPECT_NEAR(labelNode->localPosition().x, 270.f - 1080.f, 0.5f);
    EXPECT_NEAR(labelNode->localPosition().y, 480.f, 0.5f);

    label->HideUI();
    EXPECT_FALSE(labelNode->activeSelf());
    EXPECT_FALSE(label->isVisible);
}

}  // namespace
}  // namespace game
