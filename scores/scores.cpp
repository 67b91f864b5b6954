// The local score table in memory.
#include "scores/scores.h"

namespace scores {

media::ObjList<Scores> ScoreList;
std::shared_ptr<Scores> LatestScore;
std::string PlayerName = "Player";

void ResetScores() {
  ScoreList.Clear();
  LatestScore = nullptr;
  PlayerName = "Player";
}

void SortScoreList() {
  // Mostly already in order (a save after every game): check before sorting.
  const Scores* previous = nullptr;
  bool sorted = true;
  for (const auto& r : ScoreList) {
    if (previous && previous->Compare(*r) > 0) {
      sorted = false;
      break;
    }
    previous = r.get();
  }
  if (!sorted) ScoreList.Sort(true, [](const Scores& a, const Scores& b) { return a.Compare(b); });
}

void AddScore(std::shared_ptr<Scores> record) {
  ScoreList.AddLast(std::move(record));
  SortScoreList();
}

}  // namespace scores
