// Drawing helpers every screen uses: aligned text, compact state setters, a
// reset to the standard state, counted sprites (budgets and frame skipping),
// glowing sprites, the frame start, the rectangle hit test and a float clamp.
#pragma once
#include <optional>

#include "media/render/graphics.h"

namespace engine {

// Sprite kinds counted against DrawLimit.
enum SpriteKind : int { kImages = 1, kGlow = 2, kParticles = 3 };

// alignX/alignY: 0 as given, 1 centred (half the unscaled size, truncated),
// 2 right/bottom aligned.
void DrawTextAligned(int x, int y, const media::Str& text, int alignX, int alignY);
void SetDrawScale(float sx, std::optional<float> sy = std::nullopt);
void SetDrawRotation(float degrees);
// Rotation 0, scale 1, white, alpha 1, alpha blending.
void ResetDrawState();
// 0 solid, 1 alpha, 2 multiply, 3 additive; other kinds change nothing.
void SetBlendKind(int kind);
// Colour clamped to 0..255 and truncated; alpha clamped to 0..1, unchanged when
// not given.
void SetDrawColour(float r, float g, float b, std::optional<float> alpha = std::nullopt);
// (x, y) is the top-left of the scaled image for centre-handled images.
void DrawSprite(const media::ImagePtr& image, int x, int y, int frame, int kind);
// A sprite with an additive halo (glowImage, or the image itself when null).
void DrawSpriteGlow(const media::ImagePtr& image, int x, int y, int frame,
                    const media::ImagePtr& glowImage, float glowScale, float glowAlpha);
// clear 1: Cls; then the per-kind sprite counters 1-10 are zeroed.
void BeginDrawFrame(int clear);
// Strictly inside: a pointer on the left or top edge is outside.
int MouseInRect(int x, int y, int w, int h);
float ClampFloat(float value, float low, float high);

}  // namespace engine
