// The four camera moves of a cut-scene over its picture element: a zoom in, a zoom out, and a
// pan from the left or from the right. Each keeps the picture's aspect; "fitted" means as tall
// as the screen area. Positions are the element's anchored position from the area's centre.
#pragma once

#include <memory>

#include "gameplay/views/cutscene_config.h"
#include "platform/image.h"
#include "platform/ui/image_element.h"

namespace lumen {

class IOverflight {
public:
    virtual ~IOverflight() = default;
    /// Places the element for the start of the move over a screen area of width x height.
    virtual void Setup(int32_t width, int32_t height, const CutsceneConfig& config) = 0;
    /// One step, every displayed frame.
    virtual void Overflight(float deltaTime) = 0;
    virtual void Cleanup() {}
};

class CutsceneMove : public IOverflight {
public:
    CutsceneMove(SpritePtr picture, ImageElement& element) : _cutsceneImage(std::move(picture)), _cutscene(&element) {}

protected:
    /// Picture height / picture width.
    float Scaler() const;
    /// Sets the element to (height / scaler, height).
    void SetHeight(float height);

    SpritePtr _cutsceneImage;
    ImageElement* _cutscene = nullptr;
    float _scaler = 1.0f;
    float _duration = 0.0f;
};

/// What the two zooms share: how much the height changes, towards which height.
class CutsceneZoom : public CutsceneMove {
public:
    using CutsceneMove::CutsceneMove;

    float _percent = 0.0f;
    float _targetHeight = 0.0f;
    float _heightDelta = 0.0f;
};

class CutsceneZoomIn : public CutsceneZoom {
public:
    using CutsceneZoom::CutsceneZoom;
    void Setup(int32_t width, int32_t height, const CutsceneConfig& config) override;
    void Overflight(float deltaTime) override;
};

class CutsceneZoomOut : public CutsceneZoom {
public:
    using CutsceneZoom::CutsceneZoom;
    void Setup(int32_t width, int32_t height, const CutsceneConfig& config) override;
    void Overflight(float deltaTime) override;
};

class CutsceneFromLeft : public CutsceneMove {
public:
    using CutsceneMove::CutsceneMove;
    void Setup(int32_t width, int32_t height, const CutsceneConfig& config) override;
    void Overflight(float deltaTime) override;

    /// UI units per second.
    float _speed = 0.0f;
    float _targetPosition = 0.0f;
};

class CutsceneFromRight : public CutsceneFromLeft {
public:
    using CutsceneFromLeft::CutsceneFromLeft;
    void Setup(int32_t width, int32_t height, const CutsceneConfig& config) override;
    void Overflight(float deltaTime) override;
};

/// The move for a type (none for Unknown and Animation).
std::unique_ptr<IOverflight> MakeCutsceneMove(CutsceneTypeId type, SpritePtr picture, ImageElement& element);

}  // namespace lumen
