// The score table screens: ranking, graph, name list, detail box, pruning.
#include "ui/scoretable.h"

#include <array>

#include "engine/assets.h"
#include "engine/display.h"
#include "engine/draw.h"
#include "engine/log.h"
#include "game/replay.h"
#include "assets/icon_cells.h"
#include "media/render/graphics.h"
#include "media/platform/input.h"
#include "scores/dates.h"
#include "scores/replay_store.h"
#include "scores/wire.h"
#include "ui/settings_screen.h"

namespace ui {

ScoreTableView TableView;

// Clearing replayOf matters because LookUpReplay compares record pointers: without it, a replay
// written or pruned by a game would keep the stale result for a record that is still shown.
void ResetScoreTableFocus() {
  TableView.focus = ScoreTableFocus{};
  TableView.replayOf = nullptr;  // a game since may have written or pruned replays
  TableView.watch = nullptr;
}

void ResetScoreTableView() { TableView = ScoreTableView{}; }

namespace {

using RecordPtr = std::shared_ptr<scores::Scores>;

// Points are drawn at most 150 units above the base line; PointHeight scales every score into
// 0-150.
constexpr int kGraphHeight = 150;  // virtual units above the base line
constexpr int kPointStep = 18;     // graph x distance between records
constexpr int kRowHeight = 17;
constexpr int kKeptNewest = 50;    // a variant keeps its 50 newest records ...
// Each frame the pointer rests on a graph end moves the scroll by 8, up to this bound.
constexpr int kMaxScroll = 1000;   // ... plus its 25 best
constexpr int kNameChars = scores::MaxNameLength;

bool Matches(const scores::Scores& r, int mode, int level, int flags) {
  return r.GameMode == mode && r.Level == level && r.GameFlags == flags;
}

// Height of a point above the base line, 0-150. The product is taken in
// 128 bits so no stored score can overflow it, and the result is held
// inside the graph.
int PointHeight(int64_t score, int64_t maximum) {
  // Worked example: score 300 with maximum 600 gives 300 * 150 / 600 = 75. The divisor is never 0
  // because RankScoreTable keeps maximum at 1 or more.
  const __int128 v = static_cast<__int128>(score) * kGraphHeight / maximum;
  return v < 0 ? 0 : (v > kGraphHeight ? kGraphHeight : static_cast<int>(v));
}

// Clicks meant for the settings panel over the table do not reach it.
bool Button1() { return PanelSlidAway() && media::MouseDownOrClicked(1) != 0; }

// Looks the replay of the record in the detail box up when that record
// changes; a replay that cannot be played is said in the box and, with its
// reason, in the log.
void LookUpReplay(const RecordPtr& record) {
  // The same shared record means the lookup already ran; the stored result is reused every frame.
  if (TableView.replayOf == record) return;
  TableView.replayOf = record;
  TableView.replayReady = false;
  TableView.replayNote.clear();
  const scores::ReplayLookup found = scores::FindReplay(*record);
  std::string why = found.message;
  // A record without a replay leaves the note empty, so DrawReplayLine draws nothing for it.
  if (found.status == scores::ReplayLookup::Status::kNone) return;
  // ReplayFits may overwrite why with its own reason, which then reaches the log line below.
  if (found.status == scores::ReplayLookup::Status::kReady && game::ReplayFits(found.replay, why)) {
    TableView.replayReady = true;
    return;
  }
  // The version note is chosen only when the replay names a version and it differs from this
  // game's; an empty version falls to the general note.
  TableView.replayNote = found.replay.version != game::GameVersion() && !found.replay.version.empty()
                             ? "Replay of another version"
                             : "Replay cannot be played";
  engine::LogLine("Replay " + scores::ReplayPathFor(*record) + " cannot be played: " + why);
}

// The replay's line in the detail box, right-aligned on the date's line:
// "Watch Replay" (lit under the pointer; a click asks the title menu to play
// it), or why it cannot be played.
void DrawReplayLine(const RecordPtr& record, int right, int bottom) {
  LookUpReplay(record);
  if (TableView.replayReady) {
    const media::Str label = "Watch Replay";
    const int width = media::TextWidth(label), height = media::TextHeight();
    // The text is aligned right and bottom at (right, bottom), so its box starts width to the left
    // and height above.
    const bool over = engine::MouseInRect(right - width, bottom - height, width, height);
    if (over) engine::SetDrawColour(255, 255, 255);
    else engine::SetDrawColour(0, 0, 120);
    engine::DrawTextAligned(right, bottom, label, 2, 2);
    // Only the request is recorded here; the title menu plays the replay after the frame.
    if (over && Button1()) TableView.watch = record;
  } else if (!TableView.replayNote.empty()) {
    engine::SetDrawColour(120, 0, 0);
    engine::DrawTextAligned(right, bottom, TableView.replayNote, 2, 2);
  }
}

void DrawDetails(const RecordPtr& record, int x, int w, int base, bool online) {
  const scores::Scores& r = *record;
  // Worked example: with a virtual height of 768, base is 758 and t is 333, so the box top is at t
  // - 294 = 39.
  const int t = base - 425;
  if (online) engine::SetDrawColour(125, 180, 125, 1);
  else engine::SetDrawColour(255, 255, 255, 0.6f);
  media::DrawRect(static_cast<float>(x + 3), static_cast<float>(t - 294), static_cast<float>(w), 140);
  media::SetAlpha(1);
  engine::UseCommonFont(1);
  engine::SetDrawColour(80, 80, 0);
  engine::DrawTextAligned(x + 9, t - 290, r.Name, 0, 0);
  engine::SetDrawColour(0, 0, 80);
  engine::DrawTextAligned(x + w + 1, t - 276, std::to_string(r.Score), 2, 0);

  engine::UseCommonFont(3);
  engine::SetDrawColour(0, 80, 0);
  const struct {
    const char* label;
    int slot;
  } rows[] = {{"Passed ", scores::kBestPassed},
              {"Highest Combo ", scores::kBestCombo},
              {"Highest Dudiz ", scores::kBestSuperRun},
              {"Most Shot ", scores::kBestShot}};
  int y = t - 242;
  for (const auto& row : rows) {
    engine::DrawTextAligned(x + 9, y, row.label, 0, 1);
    engine::DrawTextAligned(x + w + 1, y, std::to_string(r.Best[static_cast<size_t>(row.slot)]), 2, 1);
    y += 18;
  }
  engine::SetDrawColour(0, 0, 0);
  engine::DrawTextAligned(x + 9, t - 158,
                          scores::DateText(r.Timestamp) + ", " + scores::TimeText(r.Timestamp), 0, 2);
  // Online records get no replay line, so no replay lookup runs for them.
  if (!online) DrawReplayLine(record, x + w + 1, t - 158);

  engine::SetDrawScale(0.28f);
  engine::SetDrawColour(255, 255, 255);
  // Badge k shows when bit k-1 is set. For example, Badges = 5 draws badges 1 and 3, at x + 11 and
  // x + 51.
  for (int k = 1; k <= kBadgeCount; ++k)
    if (r.Badges & (1 << (k - 1)))
      engine::DrawSprite(engine::Loaded.Badges, x - 9 + 20 * k, t - 204, k - 1, engine::kImages);
  engine::SetDrawScale(1);
}

}  // namespace

// Slot 0 is never filled, so only slots 1-25 are checked.
bool ScoreRanking::Holds(const RecordPtr& r) const {
  for (int i = 1; i <= kTableRows; ++i)
    if (slot[static_cast<size_t>(i)] == r) return true;
  return false;
}

ScoreRanking RankScoreTable(const media::ObjList<scores::Scores>& list, int mode, int level,
                            int flags) {
  // maximum starts at 0, so a variant whose scores are all 0 or below still ends with 1 (see the
  // end of this function).
  ScoreRanking k;
  k.maximum = 0;
  for (const auto& r : list) {
    if (!Matches(*r, mode, level, flags)) continue;
    if (r->Score > k.maximum) k.maximum = r->Score;
    int lowestEmpty = 0, lowestSmaller = 0;
    // Scanning from 25 down to 1 leaves both indices at the smallest matching slot. Worked
    // example: slots 900, 500 and a record of 700 give lowestSmaller 2, so it is inserted at 2. A
    // second 500 is not strictly smaller, so it takes the first empty slot, 3.
    for (int i = kTableRows; i >= 1; --i) {
      const RecordPtr& s = k.slot[static_cast<size_t>(i)];
      if (!s) lowestEmpty = i;
      else if (s->Score < r->Score) lowestSmaller = i;
    }
    const int at = lowestSmaller ? lowestSmaller : lowestEmpty;
    // A full table whose scores are all at least this record's score has no place for it.
    if (!at) continue;
    // Shifting down from the bottom drops the record in slot 25.
    for (int i = kTableRows; i > at; --i) k.slot[static_cast<size_t>(i)] = k.slot[static_cast<size_t>(i - 1)];
    k.slot[static_cast<size_t>(at)] = r;
  }
  if (k.maximum <= 0) k.maximum = 1;
  return k;
}

int ShowScoreTable(media::ObjList<scores::Scores>& list, int x, int w, int mode, int level,
                   int flags, int active) {
  // Ranking runs even when the screen is not active, so the return value and the upload candidate
  // stay current.
  const ScoreRanking k = RankScoreTable(list, mode, level, flags);

  if (active) {
    const int vw = engine::Display.VirtualWidth, vh = engine::Display.VirtualHeight;
    const int base = vh - 10;
    const bool online = mode < 0;
    engine::ResetDrawState();
    engine::SetDrawScale(1);
    engine::SetDrawColour(0, 0, 0, 0.6f);
    media::DrawRect(static_cast<float>(x + 7), static_cast<float>(base - 575), static_cast<float>(w + 2), 575);
    engine::SetDrawColour(0, 0, 80, 1);
    media::DrawLine(static_cast<float>(x + 7), static_cast<float>(base - kGraphHeight),
                    static_cast<float>(vw - 8), static_cast<float>(base - kGraphHeight));

    // Graph: the newest record rightmost, one point per record of the variant.
    RecordPtr shown;
    // A larger scroll moves every point right, bringing older records in from the left edge.
    int n = 0, px = vw - 24 + TableView.focus.scroll;
    bool havePrevious = false;
    float prevX = 0, prevY = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
      const RecordPtr r = *it;
      if (!Matches(*r, mode, level, flags)) continue;
      ++n;
      // A marked graph record is shown only when nothing was chosen earlier; hovering a point
      // replaces it.
      if (TableView.focus.mark == ScoreMark::Record(n) && !shown) shown = r;
      // Pruning takes records past the 50 newest that are not among the 25 best. A pruned record
      // is still counted in n and drawn this frame.
      const bool prune = n > kKeptNewest && !k.Holds(r);
      // Records beyond the panel's left edge are not drawn, but they are still counted and may be
      // pruned.
      if (px > x + 1) {
        const int v = PointHeight(r->Score, k.maximum);
        const int py = base - v;
        engine::SetDrawColour(static_cast<float>(255 - v), 255, 80, 1);
        engine::DrawSprite(engine::Loaded.Icons, px - 8, py - 8, assets::icon::kGraphPoint, engine::kImages);
        engine::SetDrawColour(255, static_cast<float>(80 + v), 80);
        if (havePrevious) media::DrawLine(static_cast<float>(px), static_cast<float>(py), prevX, prevY);
        havePrevious = true;
        prevX = static_cast<float>(px);
        prevY = static_cast<float>(py);
        engine::SetDrawColour(0, 0, 0, 0.3f);
        media::DrawLine(static_cast<float>(px - 9), static_cast<float>(base - kGraphHeight),
                        static_cast<float>(px - 9), static_cast<float>(base - 1));
        if (engine::MouseInRect(px - 9, base - kGraphHeight, 19, kGraphHeight)) {
          shown = r;
          if (Button1()) TableView.focus.mark = ScoreMark::Record(n);
        }
        if (shown == r) {
          engine::SetDrawColour(255, 255, 255, 0.3f);
          media::DrawRect(static_cast<float>(px - 9), static_cast<float>(base - kGraphHeight), 19,
                          kGraphHeight);
        }
        px -= kPointStep;
      }
      if (shown == r && Button1()) TableView.focus.mark = ScoreMark::Record(n);
      if (prune) list.RemoveAt(it);
    }
    media::SetAlpha(1);

    // Scrolling while the pointer rests at either end of the graph.
    if (engine::MouseInRect(vw - w - 32, base - kGraphHeight, 64, kGraphHeight) &&
        TableView.focus.scroll < kMaxScroll)
      TableView.focus.scroll += 8;
    if (engine::MouseInRect(vw - 32, base - kGraphHeight, 62, kGraphHeight) &&
        TableView.focus.scroll > 0)
      TableView.focus.scroll -= 8;

    // The name list.
    engine::UseCommonFont(3);
    for (int r = 1; r <= kTableRows; ++r) {
      const RecordPtr& rec = k.slot[static_cast<size_t>(r)];
      if (!rec) continue;
      const int y = base - 596 + kRowHeight * r;
      engine::SetDrawColour(255, 255, 255, 1);
      // A row mark applies only when the graph pass left nothing shown, so a graph pick takes
      // precedence.
      if (TableView.focus.mark == ScoreMark::Row(r) && !shown) shown = rec;
      if (engine::MouseInRect(x + 9, y, w, 18)) {
        shown = rec;
        if (Button1()) TableView.focus.mark = ScoreMark::Row(r);
      }
      engine::DrawTextAligned(x + 9, y, media::Left(rec->Name, kNameChars), 0, 0);
      // Scores are zero-padded to 12 digits, e.g. 4711 becomes 000000004711. Right keeps the last
      // 12 characters.
      if (!online)
        engine::DrawTextAligned(x + w + 1, y, media::Right("000000000000" + std::to_string(rec->Score), 12),
                                2, 0);
      if (shown == rec) {
        engine::SetDrawColour(255, 255, 255, 0.3f);
        media::DrawRect(static_cast<float>(x + 9), static_cast<float>(y), static_cast<float>(w),
                        static_cast<float>(kRowHeight));
      }
    }
    media::SetAlpha(1);
    if (shown) DrawDetails(shown, x, w, base, online);
  }

  const RecordPtr& best = k.slot[1];
  if (!best) return 0;
  // Only local screens (mode 0 or above) set the candidate, so online records are never uploaded
  // back.
  if (mode >= 0) TableView.uploadCandidate = best;
  // Only the low 32 bits are returned: a score of 2^32 + 5 returns 5.
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(best->Score)));
}

}  // namespace ui
