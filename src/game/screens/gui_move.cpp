/*
 * Slides a node between its starting, resting and exit positions. Awake records the start,
 * InitialseCompement replays the entrance from there and Reset sends the node out; both end in
 * MoveToPos, which either jumps or starts a tween. The isLocal flag selects the space for reading,
 * placing and tweening alike, so the stored positions stay comparable.
 */
#include "game/screens/gui_move.h"

#include "engine/scene/node.h"
#include "engine/tween/tween.h"

namespace game {

void GuiMove::Awake() {
    trans = &node();
    initPos = isLocal ? trans->localPosition() : trans->position();
    engine::Tween::Reserve(node());
}

void GuiMove::Place(const engine::Vec3& pos) {
    if (isLocal) {
        trans->SetLocalPosition(pos);
    } else {
        trans->SetPosition(pos);
    }
}

void GuiMove::InitialseCompement(bool shouldTween) {
    if (trans == nullptr || !trans->activeSelf()) {
        return;
    }
    // A slide still running (the last close) would carry on from the start position.
    engine::Tween::Kill(*trans);
    Place(initPos);
    MoveToPos(shouldTween, targetPos);
}

void GuiMove::Reset(bool shouldTween) {
    if (trans == nullptr || !trans->activeSelf()) {
        return;
    }
    // The zero vector stands for "not set", so an exit position of exactly (0, 0, 0) can't be a
    // destination.
    const bool toStart = exitPos == engine::Vec3(0.f);
    MoveToPos(shouldTween, toStart ? initPos : exitPos);
}

void GuiMove::MoveToPos(bool shouldTween, const engine::Vec3& pos) {
    if (trans == nullptr) {
        return;
    }
    if (!shouldTween) {
        // A running slide would otherwise move the node away again after the jump.
        engine::Tween::Kill(*trans);
        Place(pos);
        return;
    }
    engine::Tween::MoveTo(*trans, pos, tweenDuration, isLocal ? engine::Space::Local : engine::Space::World,
                          engine::Ease::OutExpo,
                          ignoreTimeScale ? engine::TimeMode::Real : engine::TimeMode::Game);
}

void GuiMove::Reflect(engine::FieldVisitor& v) {
    v.Field("targetPos", targetPos);
    v.Field("exitPos", exitPos);
    v.Field("ignoreTimeScale", ignoreTimeScale);
    v.Field("isLocal", isLocal);
    v.Field("tweenDuration", tweenDuration);
}

}  // namespace game
