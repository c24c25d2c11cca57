/*
 * Animates a picture element by resizing it for zooms or shifting it for pans, one step per call.
 * MakeCutsceneMove picks the class, and Setup must run before Overflight because it sets the
 * aspect, start and target. Overflight reads the current size or position back from the element,
 * so progress lives there and other code that changes the element changes the move.
 */
#include "gameplay/views/cutscene_moves.h"

#include <cmath>

namespace lumen {

float CutsceneMove::Scaler() const {
    // A missing or empty picture counts as square, which also keeps SetHeight from dividing by
    // zero.
    if (!_cutsceneImage || _cutsceneImage->width <= 0 || _cutsceneImage->height <= 0) return 1.0f;
    return float(_cutsceneImage->height) / float(_cutsceneImage->width);
}

void CutsceneMove::SetHeight(float height) { _cutscene->SetSize({height / _scaler, height}); }

void CutsceneZoomIn::Setup(int32_t, int32_t height, const CutsceneConfig& config) {
    _scaler = Scaler();
    _percent = config.Percent;
    _duration = config.ZoomDuration;
    _cutscene->SetAnchoredPosition({0.0f, 0.0f});
    const float fitted = float(height);
    SetHeight(fitted);
    // With height 1000 and 20 percent the delta is 200 and the target 1200; over 4 s that is 50
    // units a second.
    _heightDelta = _percent * fitted / 100.0f;
    _targetHeight = fitted + _heightDelta;
}

void CutsceneZoomIn::Overflight(float deltaTime) {
    const float height = _cutscene->Size().y;
    if (height >= _targetHeight) return;
    // A move without a duration is at its end at once.
    const float grown = _duration > 0.0f ? height + deltaTime * _heightDelta / _duration : _targetHeight;
    SetHeight(grown);
}

void CutsceneZoomOut::Setup(int32_t, int32_t height, const CutsceneConfig& config) {
    _scaler = Scaler();
    _percent = config.Percent;
    _duration = config.ZoomDuration;
    _cutscene->SetAnchoredPosition({0.0f, 0.0f});
    _targetHeight = float(height);
    // From the size the element had before: the previous cut-scene's, or the scene's.
    _heightDelta = _percent * _cutscene->Size().y / 100.0f;
    SetHeight(_targetHeight + _heightDelta);
}

void CutsceneZoomOut::Overflight(float deltaTime) {
    const float height = _cutscene->Size().y;
    if (height <= _targetHeight) return;
    const float shrunk = _duration > 0.0f ? height - deltaTime * _heightDelta / _duration : _targetHeight;
    SetHeight(shrunk);
}

void CutsceneFromLeft::Setup(int32_t width, int32_t height, const CutsceneConfig& config) {
    _scaler = Scaler();
    _duration = config.HorizontalDuration;
    SetHeight(float(height));
    // Half of the width that does not fit: a picture 2000 wide over an area of 1600 gives 200, so
    // the pan runs from 200 to -200, 400 units in all.
    const float overhang = _cutscene->Size().x / 2.0f - float(width) / 2.0f;
    _cutscene->SetAnchoredPosition({overhang, _cutscene->AnchoredPosition().y});
    _targetPosition = -overhang;
    _speed = _duration > 0.0f ? std::abs(2.0f * overhang) / _duration : 0.0f;
}

void CutsceneFromLeft::Overflight(float deltaTime) {
    Vec2 position = _cutscene->AnchoredPosition();
    const float step = deltaTime * _speed;
    // Steps only while a full step stays short of the target, so the pan never passes it and may
    // rest up to one step before it.
    if (position.x > _targetPosition + step) {
        position.x -= step;
        _cutscene->SetAnchoredPosition(position);
    }
}

void CutsceneFromRight::Setup(int32_t width, int32_t height, const CutsceneConfig& config) {
    // Reuses the left pan's size and speed, then swaps start and target: 200 to -200 becomes -200
    // to 200.
    CutsceneFromLeft::Setup(width, height, config);
    Vec2 position = _cutscene->AnchoredPosition();
    const float overhang = position.x;
    position.x = -overhang;
    _cutscene->SetAnchoredPosition(position);
    _targetPosition = overhang;
}

void CutsceneFromRight::Overflight(float deltaTime) {
    Vec2 position = _cutscene->AnchoredPosition();
    const float step = deltaTime * _speed;
    if (position.x < _targetPosition - step) {
        position.x += step;
        _cutscene->SetAnchoredPosition(position);
    }
}

// The move keeps a pointer to the element, which must outlive it; callers must expect null.
std::unique_ptr<IOverflight> MakeCutsceneMove(CutsceneTypeId type, SpritePtr picture, ImageElement& element) {
    switch (type) {
        case CutsceneTypeId::ZoomIn: return std::make_unique<CutsceneZoomIn>(std::move(picture), element);
        case CutsceneTypeId::ZoomOut: return std::make_unique<CutsceneZoomOut>(std::move(picture), element);
        case CutsceneTypeId::FromLeft: return std::make_unique<CutsceneFromLeft>(std::move(picture), element);
        case CutsceneTypeId::FromRight: return std::make_unique<CutsceneFromRight>(std::move(picture), element);
        case CutsceneTypeId::Unknown:
        case CutsceneTypeId::Animation: return nullptr;
    }
    return nullptr;
}

}  // namespace lumen
