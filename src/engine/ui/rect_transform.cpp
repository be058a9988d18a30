/*
 * Answers rectangle queries by asking UiLayout about the node at each call, with no result stored
 * here, and lists the layout fields for reflection by name.
 */
#include "engine/ui/rect_transform.h"

#include "engine/ui/ui_layout.h"

namespace engine {

UiRect RectTransform::localRect() const {
    return UiLayout::ElementOf(node()).localRect;
}

UiRect RectTransform::GetScreenRect() const {
    return UiLayout::ElementOf(node()).screenRect;
}

void RectTransform::Reflect(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
}

}  // namespace engine
