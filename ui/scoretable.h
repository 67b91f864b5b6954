// The score table screens inside the title menu's panel: one game variant of
// a score list ranked into the 25 best, drawn as a name list and a
// score-over-time graph, with a detail box for the chosen record, and the
// variant's history pruned to its 50 newest records plus its 25 best.
#pragma once
#include <array>
#include <memory>

#include "media/base/list.h"
#include "media/base/mstring.h"
#include "scores/scores.h"

namespace ui {

constexpr int kTableRows = 25;
constexpr int kBadgeCount = 16;  // badge cells the detail box can show

// The pick the detail box keeps showing while the pointer is elsewhere:
// nothing, the n-th record of the variant on the graph (1 the newest), or
// row r of the table.
struct ScoreMark {
  enum class Kind : int { kNone, kRecord, kRow };
  Kind kind = Kind::kNone;
  int index = 0;  // n or r
  static ScoreMark Record(int n) { return {Kind::kRecord, n}; }
  static ScoreMark Row(int r) { return {Kind::kRow, r}; }
  bool operator==(const ScoreMark&) const = default;
};

// What the player picked and how far the graph is scrolled; wiped after
// every game.
struct ScoreTableFocus {
  ScoreMark mark;
  int scroll = 0;  // graph scroll offset, 0-1000 in steps of 8
};

// Kept across frames and shared by the local and online screens; wiped by
// ResetScoreTableView.
struct ScoreTableView {
  ScoreTableFocus focus;
  // The player's best local record of the variant shown last; the online
  // refresh uploads it.
  std::shared_ptr<scores::Scores> uploadCandidate;
  // The replay of the record in the detail box, looked up once per record:
  // whether it can be watched, or the one line that says why not ("" when
  // the record has none).
  std::shared_ptr<scores::Scores> replayOf;
  bool replayReady = false;
  media::Str replayNote;
  // The record whose replay the player asked to watch; the title menu plays
  // it after the frame and clears this.
  std::shared_ptr<scores::Scores> watch;
};
extern ScoreTableView TableView;

// The 25 best records of one variant (slots 1-25, empty slots null) and the
// variant's largest score (at least 1), as the screens rank them: equal
// scores keep list order, so of two equal scores the newer ranks higher.
struct ScoreRanking {
  std::array<std::shared_ptr<scores::Scores>, kTableRows + 1> slot{};
  int64_t maximum = 1;
  bool Holds(const std::shared_ptr<scores::Scores>& record) const;
};
ScoreRanking RankScoreTable(const media::ObjList<scores::Scores>& list, int mode, int level,
                            int flags);

// Mark and scroll back to 0 and the replay looked up again (after every
// game); the candidate stays.
void ResetScoreTableFocus();
// Everything back to the start, the candidate too (tests).
void ResetScoreTableView();

// Ranks list's records of (mode, level, flags) and, when active, draws the
// screen in the panel at x, width w, and prunes the variant. mode < 0 marks
// the online screen (records stored with GameMode -(mode) - 1). Returns the
// low 32 bits of the best score, or 0 for an empty variant.
int ShowScoreTable(media::ObjList<scores::Scores>& list, int x, int w, int mode, int level,
                   int flags, int active);

}  // namespace ui
