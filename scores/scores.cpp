// The local score table in memory.
#include "scores/scores.h"

#include <memory>

namespace scores {

namespace {
// The local table and the player's name; wiped by ResetScores.
struct ScoreState {
  media::ObjList<Scores> list;
  std::shared_ptr<Scores> latest;
  std::string playerName = "Player";
};
ScoreState g_scores;
}  // namespace

media::ObjList<Scores>& ScoreList = g_scores.list;
std::shared_ptr<Scores>& LatestScore = g_scores.latest;
std::string& PlayerName = g_scores.playerName;

void ResetScores() {
  g_scores = ScoreState{};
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
