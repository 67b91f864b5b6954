// Scores: the record of one finished game. Kept small here: the fields, the
// newest-first comparison and the separator the record text uses.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "media/base/list.h"

namespace scores {

// Between the eight head fields and the thirty statistics of a record text.
// "\xA4" is the Latin-1 currency sign.
constexpr const char* BestSeparator = "=)^_\xA4!K31pR8$";

// Slots of Scores::Best that the game fills (the others stay 0).
enum BestSlot : int {
  kBestCombo = 2,     // highest combo
  kBestSuperRun = 3,  // longest super run ("Dudiz")
  kBestShot = 4,      // thorns shot
  kBestPassed = 6,    // thorns passed
};

struct Scores {
  int64_t Score = 0;
  int64_t Timestamp = 0;            // when the game ended (date-stamp encoding)
  int32_t Badges = 0;               // bit n-1 set: badge n earned
  std::string Name;
  std::array<int32_t, 31> Best{};  // game statistics; entries 1-30 used
  int32_t Level = 0;
  int32_t GameMode = 0;             // negative: a record from the score server
  int32_t GameFlags = 0;
  int32_t Quit = 0;                 // 1: abandoned from the pause menu

  // Negative when this record is newer than other: ascending sorts put the
  // newest first. The sign of the full 64-bit difference, so far-apart times
  // never misorder.
  int Compare(const Scores& other) const {
    return (other.Timestamp > Timestamp) - (other.Timestamp < Timestamp);
  }
};

// The local score table, kept newest first.
extern media::ObjList<Scores>& ScoreList;
// The record of the last finished game (null before the first).
extern std::shared_ptr<Scores>& LatestScore;
// The name proposed by the name entry and filed with the next record.
extern std::string& PlayerName;

// An empty table, no latest record, the default name (tests).
void ResetScores();

// Sorts ScoreList newest first.
void SortScoreList();
// Appends a record to ScoreList and restores the newest-first order.
void AddScore(std::shared_ptr<Scores> record);

}  // namespace scores
