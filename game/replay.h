// Replays of games: recording the live game, playing a replay back in place
// of the player, re-simulating one to prove its record.
//
// What makes a game repeat exactly (the rest of the rules are fixed code):
//  - the state it starts from: the course choice, the play field's size,
//    the column phases and the shots still flying from the game before;
//  - the clock seeds it draws: at its start and after every column it
//    appends (the only places the rules read the clock);
//  - the run and fire controls as the game read them, frame by frame, the
//    frame in which the pause menu's Quit ended it, and any new play field
//    size after the display was set up again mid-game;
//  - the collision images, checked by a fingerprint, and the game's version.
// Nothing else that happens between frames reaches the rules: the pause
// menu and the music draw from the random generator but leave its state as
// they found it, and the frame rate, slow-system mode and pauses change only
// when frames are shown, never what a frame computes.
#pragma once
#include <string>

#include "game/objects.h"
#include "scores/replay.h"

namespace game {

// The version written into replays; a replay of another version is not played.
const char* GameVersion();
// The fingerprint of the collision images (the rules' only data besides code).
uint32_t RulesFingerprint();
// Whether this game can play the replay; false with a one-line reason.
bool ReplayFits(const scores::Replay& replay, std::string& why);

// ---- the tape the play loop reads its inputs from ----
// The controls of one frame as the rules read them.
struct FrameInput {
  bool run = false;
  bool fire = false;
};
// Until StopPlayback, games play this replay instead of the player.
void StartPlayback(const scores::Replay& replay);
void StopPlayback();
bool PlayingBack();
// The record of the replay being played (meaningful while PlayingBack).
const scores::Scores& PlaybackRecord();

// Called by the play loop. TapeStart at game start notes the carried state
// (live) or puts the replay's in place (playback).
void TapeStart();
int TapeClockSeed();
FrameInput TapeFrameInput();
// After the frame service: whether the game ends by Quit in this frame.
bool TapeQuit(bool pauseMenuQuit);
// Playback: the replay's frames are used up, or its seeds ran out.
bool TapeOver();

// The replay of the live game just played, with its record.
scores::Replay RecordedReplay(const scores::Scores& record);

// What a re-simulation reached.
struct Verification {
  GameTotals reached;
  bool quit = false;
  int frames = 0;
  bool matches = false;
  std::string mismatch;  // the first difference from the record, when any
};
// Plays the replay through, as fast as the processor allows; it needs the
// collision images loaded but no display. The game's carried state, the
// course choice and the play field are put back afterwards.
Verification Resimulate(const scores::Replay& replay);

// Plays the replay back at normal speed with its drawing and sounds, until
// its end or until Escape; the game's state is put back afterwards.
void WatchReplay(const scores::Replay& replay);

// Live recording, no playback (tests).
void ResetReplay();

}  // namespace game
