// The cells of the common icon sheet (Common/icons.png: 64 cells of 16 x 16
// in an 8 x 8 grid, numbered row by row). The asset generator draws each cell
// under its name here and the screens show it by the same name, so the two
// cannot drift apart. It includes nothing, so both may include it.
#pragma once

namespace assets::icon {

constexpr int kCellCount = 64;

constexpr int kTestSprite = 0;  // the engine test's invisible load
constexpr int kTick = 1;
constexpr int kCross = 2;
constexpr int kKeyCap = 3;  // key buttons: keys, and nothing assigned
constexpr int kArrowLeft = 4;
constexpr int kArrowRight = 5;
constexpr int kArrowUp = 6;
constexpr int kGraphPoint = 7;  // a record on the score graph
constexpr int kJoystickHat = 8;
constexpr int kJoystickAxis = 9;
constexpr int kJoystickButton = 10;
// The resolution button shows Settings[Widescreen] on these two.
constexpr int kScreen4x3 = 11;
constexpr int kScreenWide = 12;
// The display button shows Settings[Fullscreen] on these two.
constexpr int kWindowed = 13;
constexpr int kFullScreen = 14;
constexpr int kSpeaker = 15;
constexpr int kArrowDown = 16;
constexpr int kPlus = 17;
// Film strips with all, every other and one frame lit. The frame-skip
// button shows Settings[ESS] on the first two, the renderer button
// Settings[GfxEngine] on all three (best, alternative, fallback).
constexpr int kFilmAllFrames = 18;
constexpr int kFilmEveryOther = 19;
constexpr int kFilmOneFrame = 20;
// The volume slider: the track's two halves and the knob.
constexpr int kSliderLeft = 21;
constexpr int kSliderRight = 22;
constexpr int kSliderKnob = 23;
// Audio drivers; the driver button shows Settings[AudioDriver] from the first.
constexpr int kAudioMixer = 24;
constexpr int kAudioSpeaker = 25;
constexpr int kAudioSpeakerWaves = 26;
constexpr int kAudioHeadphones = 27;
constexpr int kAudioChip = 28;
constexpr int kAudioPositional = 29;
// Spare symbols.
constexpr int kNote = 30;
constexpr int kMute = 31;
constexpr int kGamepad = 32;
constexpr int kMouse = 33;
constexpr int kKeyboard = 34;
constexpr int kStar = 35;
constexpr int kHeart = 36;
constexpr int kTrophy = 37;
constexpr int kGlobe = 38;
constexpr int kLock = 39;
constexpr int kUser = 40;
constexpr int kGear = 41;
constexpr int kPlay = 42;
constexpr int kPause = 43;
constexpr int kRefresh = 44;
constexpr int kCamera = 45;
constexpr int kDisk = 46;
constexpr int kMinus = 47;
// The mouse pointer, its tip at the cell's top-left corner.
constexpr int kPointer = 63;

}  // namespace assets::icon
