// A few frames drawn through the render layer alone: solid and blended
// rectangles, a rotated and scaled sprite, lines and text. The headless
// machine and the SDL machine (under Xvfb) both draw it with the software
// driver and must give the same picture, the golden "machine_scene".
#pragma once
#include "media/render/graphics.h"
#include "media/render/image.h"

namespace harness {

constexpr int kSceneW = 320, kSceneH = 240;  // display pixels
constexpr int kSceneFrames = 3;

inline void DrawMachineSceneFrame(int frame) {
  static const media::ImagePtr sprite = [] {
    media::TPixmap px(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t a = y < 8 ? 255 : 255 - (y - 8) * 30;
        px.SetPixel(x, y, (a << 24) | ((255u - x * 15) << 16) | (0x40u << 8) | (x * 15u));
      }
    auto image = media::TImage::FromPixmap(px, 16, 16, 0, 1, 0);
    media::MidHandleImage(image);
    return image;
  }();
  media::SetClsColor(20, 30, 60);
  media::Cls();
  media::SetRotation(0);
  media::SetScale(1, 1);
  media::SetAlpha(1);
  media::SetBlend(media::kBlendSolid);
  media::SetColor(200, 80, 40);
  media::DrawRect(10.0f + frame * 20, 10, 100, 60);
  media::SetBlend(media::kBlendAlpha);
  media::SetAlpha(0.5f);
  media::SetColor(40, 200, 120);
  media::DrawRect(60, 40, 120, 80);
  media::SetAlpha(1);
  media::SetColor(255, 255, 255);
  media::DrawLine(0, 239, 319, 100.0f + frame * 10);
  media::SetRotation(30.0f * frame);
  media::SetScale(3, 2);
  media::DrawImageFrame(sprite, 220, 150);
  media::SetRotation(0);
  media::SetScale(1, 1);
  media::SetImageFont(nullptr);  // the built-in font
  media::DrawString("Frame " + std::to_string(frame), 20, 200);
}

}  // namespace harness
