// The common icon sheet: 64 cells of 16 x 16 in an 8 x 8 grid. The widgets
// draw these cells tinted with their colour and scaled 2-3 times without
// filtering, so each icon is light grey-to-white with a dark rim, built on
// the pixel grid. The cells, their numbers and their uses are named in
// engine/icon_cells.h, which the screens draw them by.
#include <cmath>
#include <functional>
#include <string>

#include "assets/icon_cells.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"

namespace assetgen {

namespace {

namespace icon = assets::icon;

constexpr float kPi = 3.14159265358979f;
const RGBA kRim = Hex(0x1c1f24, 0.95f);

Paint Face() { return Linear(0, 1, Hex(0xffffff), 0, 15, Hex(0xb4b8bc)); }

// The usual icon: a dark rim one pixel wide around a light face.
void Icon(Canvas& cv, const Shape& s) {
  cv.Fill(Grow(s, 1.0f), kRim);
  cv.Fill(s, Face());
}

Shape Arrow(float deg) {
  Shape a = Polygon({{8, 2.5f}, {13.5f, 8}, {10, 8}, {10, 13.5f}, {6, 13.5f}, {6, 8}, {2.5f, 8}});
  return Rotate(a, 8, 8, deg);
}

Shape SpeakerBody(float dx) {
  return Polygon({{2 + dx, 6}, {5 + dx, 6}, {9 + dx, 2.5f}, {9 + dx, 13.5f}, {5 + dx, 10}, {2 + dx, 10}});
}

void DrawCell(Canvas& cv, int cell) {
  switch (cell) {
    case icon::kTestSprite: Icon(cv, Polygon({{8, 2}, {14, 8}, {8, 14}, {2, 8}})); break;
    case icon::kTick: Icon(cv, Capsule(3.5f, 8.5f, 6.5f, 11.5f, 1.6f) | Capsule(6.5f, 11.5f, 12.5f, 4.0f, 1.6f)); break;
    case icon::kCross: Icon(cv, Capsule(4, 4, 12, 12, 1.7f) | Capsule(12, 4, 4, 12, 1.7f)); break;
    case icon::kKeyCap: {
      // A key cap: bright bevelled rim, dark see-through top for the label.
      Shape cap = RoundBox(1, 1, 15, 15, 3);
      cv.Fill(Grow(cap, 0.6f), kRim);
      cv.Fill(cap, Linear(0, 1, Hex(0xffffff), 0, 15, Hex(0x9ea3a8)));
      cv.Fill(RoundBox(2.5f, 2, 13.5f, 12.5f, 2), Hex(0x15181c, 0.78f));
      cv.Fill(RoundBox(3, 2.5f, 13, 4, 1), Hex(0xffffff, 0.22f));
      break;
    }
    case icon::kArrowLeft: Icon(cv, Arrow(-90)); break;
    case icon::kArrowRight: Icon(cv, Arrow(90)); break;
    case icon::kArrowUp: Icon(cv, Arrow(0)); break;
    case icon::kGraphPoint: {
      // A graph point: a glossy dot.
      cv.Fill(Circle(8, 8, 6.5f), kRim);
      cv.Fill(Circle(8, 8, 5.5f), Radial(6.5f, 6.5f, 7, Hex(0xffffff), Hex(0xa0a4a8)));
      cv.Fill(Circle(6.5f, 6.3f, 1.8f), Hex(0xffffff, 0.9f));
      break;
    }
    case icon::kJoystickHat: {
      // A hat switch: a direction pad.
      Shape pad = RoundBox(5.5f, 1, 10.5f, 15, 1.2f) | RoundBox(1, 5.5f, 15, 10.5f, 1.2f);
      Icon(cv, pad);
      cv.Fill(Circle(8, 8, 1.6f), Hex(0x5a5f66));
      for (float a : {0.0f, 90.0f, 180.0f, 270.0f})
        cv.Fill(Rotate(Polygon({{8, 2.4f}, {9.5f, 4.2f}, {6.5f, 4.2f}}), 8, 8, a), Hex(0x5a5f66));
      break;
    }
    case icon::kJoystickAxis: {
      // An analogue stick pushed over on its base, a faint trace where it
      // stood upright: an axis. The top left stays clear for the axis name
      // the key button writes there.
      Icon(cv, Ellipse(8, 12.6f, 6.8f, 2.6f));
      cv.Fill(Ellipse(8, 12.2f, 3.4f, 1.1f), Hex(0x3a4048));
      cv.Fill(Capsule(8, 12, 7.4f, 6.2f, 1.0f) | Circle(7.2f, 4.6f, 2.4f), Hex(0xffffff, 0.28f));
      cv.Fill(Grow(Capsule(8, 12.2f, 11.2f, 6.8f, 1.2f), 1), kRim);
      cv.Fill(Capsule(8, 12.2f, 11.2f, 6.8f, 1.2f), Hex(0xc8ccd0));
      Icon(cv, Circle(11.8f, 5.4f, 3.3f));
      cv.Fill(Circle(10.9f, 4.5f, 1.1f), Hex(0xffffff));
      break;
    }
    case icon::kJoystickButton: {
      // A round button with a dark top for its label.
      cv.Fill(Circle(8, 8, 7.5f), kRim);
      cv.Fill(Circle(8, 8, 6.6f), Linear(0, 1, Hex(0xffffff), 0, 15, Hex(0x9ea3a8)));
      cv.Fill(Circle(8, 7.6f, 5.0f), Hex(0x15181c, 0.75f));
      cv.Fill(Ellipse(8, 4.4f, 3, 1), Hex(0xffffff, 0.25f));
      break;
    }
    case icon::kScreen4x3:
    case icon::kScreenWide: {
      // A screen of 4:3 or 16:9 shape on a stand.
      Shape screen = cell == icon::kScreen4x3 ? RoundBox(2, 2, 14, 11, 1) : RoundBox(0.5f, 3.5f, 15.5f, 11.5f, 1);
      Icon(cv, screen);
      Rect b = screen.box;
      cv.Fill(RoundBox(b.x0 + 1.5f, b.y0 + 1.5f, b.x1 - 1.5f, b.y1 - 1.5f, 0.5f),
              Linear(b.x0, b.y0, Hex(0x4f8fc0), b.x1, b.y1, Hex(0x1d3550)));
      cv.Fill(Polygon({{b.x0 + 1.5f, b.y0 + 1.5f}, {b.x0 + 6, b.y0 + 1.5f}, {b.x0 + 1.5f, b.y0 + 5}}), Hex(0xffffff, 0.35f));
      Icon(cv, RoundBox(7, 12, 9, 13.5f, 0) | RoundBox(4.5f, 13.5f, 11.5f, 14.5f, 0.5f));
      break;
    }
    case icon::kWindowed: {
      // A window with a title bar over a desktop.
      Icon(cv, RoundBox(1, 2, 15, 14, 1));
      cv.Fill(RoundBox(2, 5, 14, 13, 0.5f), Hex(0x2c4a66));
      cv.Fill(RoundBox(4.5f, 7, 12, 11.5f, 0.5f), Hex(0xdfe6ec));
      cv.Fill(RoundBox(4.5f, 7, 12, 8.2f, 0), Hex(0x6f9cc4));
      cv.Fill(Circle(12.3f, 3.5f, 0.8f), Hex(0x2c3036));
      break;
    }
    case icon::kFullScreen: {
      // Full screen: a screen with arrows pushing to its corners.
      Icon(cv, RoundBox(1, 2, 15, 14, 1));
      cv.Fill(RoundBox(2, 3, 14, 13, 0.5f), Hex(0x2c4a66));
      RGBA a = Hex(0xffffff);
      cv.Fill(Polygon({{3, 4}, {7, 4}, {3, 7.5f}}), a);
      cv.Fill(Polygon({{13, 4}, {9, 4}, {13, 7.5f}}), a);
      cv.Fill(Polygon({{3, 12}, {7, 12}, {3, 8.5f}}), a);
      cv.Fill(Polygon({{13, 12}, {9, 12}, {13, 8.5f}}), a);
      break;
    }
    case icon::kSpeaker: Icon(cv, SpeakerBody(1)); break;
    case icon::kArrowDown: Icon(cv, Arrow(180)); break;
    case icon::kPlus: Icon(cv, RoundBox(6.5f, 2.5f, 9.5f, 13.5f, 0.8f) | RoundBox(2.5f, 6.5f, 13.5f, 9.5f, 0.8f)); break;
    case icon::kFilmAllFrames:
    case icon::kFilmEveryOther:
    case icon::kFilmOneFrame: {
      // A strip of film with three frames: all of them lit (every frame
      // drawn; the first choice of renderer), every other one (frames
      // skipped; the alternative), or just one (the fallback).
      static const bool kLit[3][3] = {{true, true, true}, {true, false, true}, {true, false, false}};
      Shape film = RoundBox(0.5f, 2.5f, 15.5f, 13.5f, 1.2f);
      cv.Fill(Grow(film, 0.8f), kRim);
      cv.Fill(film, Linear(0, 2, Hex(0x5d636b), 0, 14, Hex(0x3a3f46)));
      // Sprocket holes and frames sit on whole pixels so they stay crisp.
      for (int i = 0; i < 5; ++i) {
        float x = 2.0f + i * 3;
        cv.Fill(RoundBox(x, 3, x + 1, 4, 0), Hex(0xd8dce0));
        cv.Fill(RoundBox(x, 12, x + 1, 13, 0), Hex(0xd8dce0));
      }
      for (int f = 0; f < 3; ++f) {
        float x0 = 1.0f + f * 5;
        Shape frame = RoundBox(x0, 5, x0 + 4, 11, 0.4f);
        if (kLit[cell - icon::kFilmAllFrames][f])
          cv.Fill(frame, Linear(0, 5, Hex(0xffffff), 0, 11, Hex(0xc4c8cc)));
        else
          cv.Fill(frame, Hex(0x15181c));
      }
      break;
    }
    case icon::kSliderLeft:
    case icon::kSliderRight: {
      // Slider track halves, drawn 3.1 times wider and 1.5 times taller
      // than the cell: the rounded end is an ellipse that the stretch turns
      // round, and the open side runs past the cell's edge to meet the
      // other half. A dark groove runs along the middle for the knob.
      const bool left = cell == icon::kSliderLeft;
      const float kStretch = 1.5f / 3.1f;
      const float end = left ? 1.0f + 3.0f * kStretch : 15.0f - 3.0f * kStretch;
      const float x0 = left ? end : -4.0f, x1 = left ? 20.0f : end;
      Shape track = RoundBox(x0, 5, x1, 11, 0) | Ellipse(end, 8, 3.0f * kStretch, 3.0f);
      cv.Fill(Grow(track, 0.8f), kRim);
      cv.Fill(track, Linear(0, 5, Hex(0xffffff), 0, 11, Hex(0xa0a4a8)));
      Shape groove = RoundBox(x0, 7, x1, 9.2f, 0) | Ellipse(end, 8.1f, 1.1f * kStretch, 1.1f);
      cv.Fill(groove, Hex(0x24282e, 0.9f));
      cv.Fill(RoundBox(x0, 9.2f, x1, 9.8f, 0), Hex(0xffffff, 0.35f));
      break;
    }
    case icon::kSliderKnob: {
      // The knob (drawn 1.5 times taller): a grip with ridges.
      Shape knob = RoundBox(3.5f, 1, 12.5f, 15, 2.5f);
      Icon(cv, knob);
      for (float y : {5.5f, 8.0f, 10.5f}) cv.Fill(RoundBox(5.5f, y - 0.55f, 10.5f, y + 0.55f, 0.3f), Hex(0x5a5f66));
      break;
    }
    case icon::kAudioMixer: {
      // The mixer (our own audio driver): a desk of three faders set at
      // different levels.
      Shape desk = RoundBox(1.5f, 1.5f, 15.5f, 14.5f, 2);
      cv.Fill(Grow(desk, 0.8f), kRim);
      cv.Fill(desk, Linear(0, 1, Hex(0x6a7078), 0, 15, Hex(0x3a3f46)));
      const float level[3] = {10, 5, 8};
      for (int i = 0; i < 3; ++i) {
        float x = 4.5f + i * 4;
        cv.Fill(RoundBox(x - 0.5f, 3, x + 0.5f, 13, 0), Hex(0x15181c));
        cv.Fill(RoundBox(x - 1.5f, level[i] - 1, x + 1.5f, level[i] + 1, 0.3f), Linear(0, level[i] - 1, Hex(0xffffff), 0, level[i] + 1, Hex(0xb4b8bc)));
      }
      break;
    }
    case icon::kAudioSpeaker: Icon(cv, SpeakerBody(2.5f)); break;
    case icon::kAudioSpeakerWaves: {
      Icon(cv, SpeakerBody(0));
      for (float r : {3.0f, 5.5f}) {
        Shape arc = Ring(9, 8, r - 0.7f, r + 0.7f) & RoundBox(9.6f, 0, 16, 16, 0);
        cv.Fill(Grow(arc, 0.7f), kRim);
        cv.Fill(arc, Hex(0xf0f2f4));
      }
      break;
    }
    case icon::kAudioHeadphones: {
      // Headphones.
      Shape band = Ring(8, 9, 5.2f, 6.8f) & RoundBox(0, 0, 16, 9, 0);
      Icon(cv, band | RoundBox(1, 8, 4.5f, 14.5f, 1.3f) | RoundBox(11.5f, 8, 15, 14.5f, 1.3f));
      break;
    }
    case icon::kAudioChip: {
      // Sound chip with pins and a wave.
      Shape pins;
      bool first = true;
      for (int i = 0; i < 4; ++i) {
        float p = 3.5f + i * 3;
        Shape s = RoundBox(p - 0.6f, 0.5f, p + 0.6f, 15.5f, 0.3f) | RoundBox(0.5f, p - 0.6f, 15.5f, p + 0.6f, 0.3f);
        pins = first ? s : (pins | s);
        first = false;
      }
      cv.Fill(Grow(pins, 0.6f), kRim);
      cv.Fill(pins, Hex(0xd0d4d8));
      Icon(cv, RoundBox(3, 3, 13, 13, 1));
      std::vector<Pt> wave;
      for (int i = 0; i <= 12; ++i) {
        float x = 4.5f + i * 7.0f / 12;
        wave.push_back({x, 8 - 2.2f * std::sin(i / 12.0f * 2 * kPi) - 0.5f});
      }
      for (int i = 12; i >= 0; --i) wave.push_back({wave[i].x, wave[i].y + 1.1f});
      cv.Fill(Polygon(wave), Hex(0x3a4048));
      break;
    }
    case icon::kAudioPositional: {
      // Positional sound: a sphere with orbit rings.
      Icon(cv, Circle(8, 8, 6.8f));
      cv.Fill(Circle(8, 8, 6.8f), Radial(6, 6, 9, Hex(0xffffff, 0.0f), Hex(0x4f6f8f, 0.6f)));
      cv.Fill(Ring(8, 8, 6.8f, 7.6f) & RoundBox(0, 0, 16, 16, 0), kRim);
      cv.Fill(Ellipse(8, 8, 6.8f, 2.2f) - Ellipse(8, 8, 5.8f, 1.3f), Hex(0x2c3440));
      cv.Fill(Ellipse(8, 8, 2.2f, 6.8f) - Ellipse(8, 8, 1.3f, 5.8f), Hex(0x2c3440));
      break;
    }
    case icon::kNote: Icon(cv, Ellipse(5, 12, 3, 2.3f) | RoundBox(6.6f, 2, 8, 12, 0.4f) | Thorn(7.3f, 2.5f, 1.4f, 12.5f, 7.5f, 1.5f)); break;
    case icon::kMute: {
      Icon(cv, SpeakerBody(0));
      Shape x = Capsule(11, 6, 14.5f, 10, 0.9f) | Capsule(14.5f, 6, 11, 10, 0.9f);
      Icon(cv, x);
      break;
    }
    case icon::kGamepad: {
      // Game pad.
      Shape pad = RoundBox(1, 4.5f, 15, 11.5f, 3.5f) | Circle(4, 11, 3) | Circle(12, 11, 3);
      Icon(cv, pad);
      cv.Fill(RoundBox(3.2f, 7.4f, 6.8f, 8.6f, 0.2f) | RoundBox(4.4f, 6.2f, 5.6f, 9.8f, 0.2f), Hex(0x3a4048));
      cv.Fill(Circle(11, 7, 1), Hex(0xe53935));
      cv.Fill(Circle(12.8f, 8.8f, 1), Hex(0x1e88e5));
      break;
    }
    case icon::kMouse: {
      Icon(cv, RoundBox(4, 1.5f, 12, 14.5f, 4));
      cv.Fill(RoundBox(7.6f, 2.5f, 8.4f, 6.5f, 0.4f), Hex(0x3a4048));
      cv.Fill(RoundBox(4.5f, 7, 11.5f, 7.6f, 0), Hex(0x3a4048, 0.6f));
      break;
    }
    case icon::kKeyboard: {
      Icon(cv, RoundBox(0.5f, 4, 15.5f, 12, 1.2f));
      for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 5; ++i) {
          float x = 2 + i * 2.6f + r * 1.2f, y = 5.5f + r * 2.4f;
          cv.Fill(RoundBox(x, y, x + 1.6f, y + 1.6f, 0.3f), Hex(0x3a4048));
        }
      cv.Fill(RoundBox(4, 10.2f, 12, 11, 0.3f), Hex(0x3a4048));
      break;
    }
    case icon::kStar: Icon(cv, Star(8, 8.6f, 5, 7, 3)); break;
    case icon::kHeart: Icon(cv, Circle(5.3f, 6, 3.3f) | Circle(10.7f, 6, 3.3f) | Polygon({{2.1f, 7.2f}, {13.9f, 7.2f}, {8, 14}})); break;
    case icon::kTrophy: {
      Shape cup = Polygon({{3, 2}, {13, 2}, {12, 7}, {9, 9}, {9, 11}, {11.5f, 13.5f}, {4.5f, 13.5f}, {7, 11}, {7, 9}, {4, 7}});
      Icon(cv, cup | (Ring(3, 4.5f, 1.2f, 2.3f) & RoundBox(0, 0, 4, 16, 0)) | (Ring(13, 4.5f, 1.2f, 2.3f) & RoundBox(12, 0, 16, 16, 0)));
      break;
    }
    case icon::kGlobe: {
      Icon(cv, Circle(8, 8, 6.5f));
      RGBA l = Hex(0x3a4048);
      cv.Fill(Ellipse(8, 8, 2.8f, 6.5f) - Ellipse(8, 8, 2.0f, 5.7f), l);
      cv.Fill(RoundBox(1.5f, 7.6f, 14.5f, 8.4f, 0), l);
      cv.Fill(RoundBox(7.6f, 1.5f, 8.4f, 14.5f, 0), l);
      break;
    }
    case icon::kLock: {
      cv.Fill(Grow(Ring(8, 6.5f, 2.2f, 3.6f), 0.8f), kRim);
      cv.Fill(Ring(8, 6.5f, 2.2f, 3.6f), Hex(0xc8ccd0));
      Icon(cv, RoundBox(3, 7, 13, 14.5f, 1.2f));
      cv.Fill(Circle(8, 10, 1.2f) | RoundBox(7.5f, 10, 8.5f, 12.5f, 0.3f), Hex(0x3a4048));
      break;
    }
    case icon::kUser: Icon(cv, Circle(8, 5, 3.3f) | (Ellipse(8, 14.5f, 6, 5.5f) & RoundBox(0, 0, 16, 15, 0))); break;
    case icon::kGear: {
      Shape gear = Grow(Star(8, 8, 8, 7.0f, 5.2f), 0.4f) - Circle(8, 8, 2.3f);
      Icon(cv, gear);
      break;
    }
    case icon::kPlay: Icon(cv, Polygon({{4, 2.5f}, {13.5f, 8}, {4, 13.5f}})); break;
    case icon::kPause: Icon(cv, RoundBox(3.5f, 2.5f, 6.8f, 13.5f, 0.6f) | RoundBox(9.2f, 2.5f, 12.5f, 13.5f, 0.6f)); break;
    case icon::kRefresh: {
      Shape arc = Ring(8, 8, 4, 6) - Polygon({{8, 8}, {16, 1}, {16, 8}});
      Icon(cv, arc | Polygon({{10, 0.8f}, {15.5f, 2.5f}, {11.5f, 7}}));
      break;
    }
    case icon::kCamera: {
      Icon(cv, RoundBox(1, 5, 15, 14, 1.5f) | RoundBox(4, 3, 8, 5.5f, 0.5f));
      cv.Fill(Circle(8, 9.5f, 3.2f), Hex(0x2c3440));
      cv.Fill(Circle(8, 9.5f, 2.0f), Radial(7.2f, 8.7f, 2.5f, Hex(0x90caf9), Hex(0x1e3a5a)));
      break;
    }
    case icon::kDisk: {
      Icon(cv, RoundBox(1.5f, 1.5f, 14.5f, 14.5f, 1.2f));
      cv.Fill(RoundBox(4, 1.5f, 12, 6, 0.4f), Hex(0x3a4048));
      cv.Fill(RoundBox(9.5f, 2.3f, 11, 5.2f, 0.2f), Hex(0xd0d4d8));
      cv.Fill(RoundBox(3.5f, 8.5f, 12.5f, 14.5f, 0.6f), Hex(0xf4f6f8));
      break;
    }
    case icon::kMinus: Icon(cv, RoundBox(2.5f, 6.5f, 13.5f, 9.5f, 0.8f)); break;
    case icon::kPointer: {
      // The pointer: an arrow whose tip sits on the cell's top-left pixel.
      Shape arrow = Polygon({{0.3f, 0.3f}, {0.3f, 13.2f}, {3.6f, 10.2f}, {6.0f, 15.4f}, {8.6f, 14.2f},
                             {6.3f, 9.2f}, {10.8f, 9.2f}});
      cv.Fill(Grow(arrow, 0.9f), kRim);
      cv.Fill(arrow, Linear(0, 0, Hex(0xffffff), 8, 14, Hex(0xc9d3dc)));
      cv.Fill(Polygon({{1.3f, 2.5f}, {1.3f, 9.5f}, {4.5f, 6.5f}}), Hex(0xffffff, 0.7f));
      break;
    }
    default: break;
  }
}

}  // namespace

void GenerateIcons(const std::string& root) {
  media::TPixmap sheet(128, 128);
  for (int cell = 0; cell < icon::kCellCount; ++cell) {
    Canvas cv(16, 16);
    DrawCell(cv, cell);
    cv.CopyTo(sheet, (cell % 8) * 16, (cell / 8) * 16);
  }
  SavePng(sheet, root + "/" + kCommonDir + "/icons.png");
}

}  // namespace assetgen
