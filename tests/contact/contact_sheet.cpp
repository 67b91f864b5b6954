// The contact sheet: renders the game's screens headless from the generated
// assets at 800 x 600 and at a wide 1280 x 720, one PNG per screen, so the
// whole look can be reviewed in a minute. Every stage's play screen (a frame
// with thorns, the ball, sparks and awards), the title menu with each tab,
// the settings panel, the pause menu, the name entry and the closing screen.
//
// With --check-text it also notes the ink box of every text line drawn in
// each saved picture and fails when boxes of two different lines overlap or
// touch (the text-fits test runs it so, at the three display sizes).
//
// Usage: contact_sheet OUTPUT_FOLDER [--check-text] [WIDTHxHEIGHT...]
// (scripts/contact_sheet.sh runs it at 800x600 and 1280x720)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "engine/frame.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "game/objects.h"
#include "game/play.h"
#include "game/replay.h"
#include "media/platform/clock.h"
#include "media/platform/files.h"
#include "media/headless/headless.h"
#include "media/platform/keys.h"
#include "media/render/graphics.h"
#include "media/render/pixmap.h"
#include "media/platform/platform.h"
#include "scores/replay_store.h"
#include "scores/scores.h"
#include "ui/nameentry.h"
#include "ui/screens.h"
#include "ui/scoretable.h"

namespace fs = std::filesystem;
namespace hl = media::headless;

namespace {

struct Ended {};

std::string g_out, g_size;
int g_saved = 0;
bool g_check_text = false;
int g_clashes = 0;


// Reports every pair of different, visible text lines of the presented
// picture whose ink boxes overlap or touch. Copies of one text (an outline
// drawn as offset copies) are one line; a spinning title, lines under an
// overlay and the lines of two moving awards are not laid out together.
void CheckText(const std::string& picture) {
  const auto& notes = media::PresentedText();
  for (size_t i = 0; i < notes.size(); ++i)
    for (size_t j = i + 1; j < notes.size(); ++j) {
      const media::DrawnText &a = notes[i], &b = notes[j];
      if (a.text == b.text || a.alpha < 0.05f || b.alpha < 0.05f || a.turned || b.turned ||
          a.layer != b.layer || a.group != b.group)
        continue;
      // Ink boxes are whole pixels, antialiased edge included: two lines
      // meet when their boxes share a pixel.
      if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) {
        ++g_clashes;
        std::fprintf(stderr, "%s: \"%s\" (%.0f,%.0f)-(%.0f,%.0f) meets \"%s\" (%.0f,%.0f)-(%.0f,%.0f)\n",
                     picture.c_str(), a.text.c_str(), a.x0, a.y0, a.x1, a.y1, b.text.c_str(), b.x0, b.y0,
                     b.x1, b.y1);
      }
    }
}

void Save(const std::string& name) {
  const std::string path = g_out + "/" + g_size + "_" + name + ".png";
  if (media::SavePixmapPNG(hl::LastPresented(), path, 6)) ++g_saved;
  else std::fprintf(stderr, "could not write %s\n", path.c_str());
  if (g_check_text) CheckText(g_size + "_" + name);
}

// Runs body with a script of actions keyed by the flip count since it began.
void Scripted(const std::map<int, std::function<void()>>& script, const std::function<void()>& body) {
  hl::ResetScript();
  const int first = hl::FlipCount();
  hl::OnFlip([&script, first](int flip) {
    const auto it = script.find(flip - first);
    if (it != script.end()) it->second();
    return flip - first < 4000;  // a screen that never leaves stops the script
  });
  try {
    body();
  } catch (const Ended&) {
  }
  hl::ResetScript();
}

std::function<void()> Tap(int key) {
  return [key] { hl::TapKey(key); };
}

// Holds a key for 100 ms of the clock, not for a count of frames: screens
// that wait for a key to be let go (the pause menu opening, the closing
// screen) poll it without presenting frames.
std::function<void()> Hold(int key) {
  return [key] {
    hl::PressKey(key);
    hl::At(media::Millisecs() + 100, [key] { hl::ReleaseKey(key); });
  };
}

void AddScores() {
  // A full table of 25 rows, so every row of the score screen is drawn.
  const char* names[] = {"Tess", "Bram", "Ola", "Ines", "Kit", "Juno", "Wren"};
  for (int i = 0; i < 25; ++i) {
    auto r = std::make_shared<scores::Scores>();
    r->Score = 60 + (i * 53) % 240;
    r->Timestamp = 62800000000LL + i * 90000;
    r->Name = names[i % 7];
    r->Best[scores::kBestPassed] = 12 + i;
    r->Best[scores::kBestCombo] = 5 + i;
    r->Badges = 0x0109 << (i % 4);
    scores::AddScore(r);
  }
  // The best record is marked, so its detail box is shown, with a replay
  // that this game can play, so the box shows "Watch Replay" beside the date.
  const game::Selection c = game::Choice;
  const std::shared_ptr<scores::Scores> best = ui::RankScoreTable(scores::ScoreList, c.GameMode, c.Level, c.GameFlags).slot[1];
  scores::Replay replay;
  replay.version = game::GameVersion();
  replay.rules = game::RulesFingerprint();
  replay.fieldWidth = 1280;
  replay.fieldHeight = 960;
  replay.phases.assign(game::kColumnCount, 0);
  replay.record = *best;
  media::Str note;
  scores::SaveReplay(replay, note);
  ui::TableView.focus.mark = ui::ScoreMark::Row(1);
}

void TitleScreens() {
  Scripted({{50, [] { Save("title_hiscores"); }},
            {51, [] { hl::PressKey(media::key::Digit2); }},
            {53, [] { hl::ReleaseKey(media::key::Digit2); }},
            {80, [] { Save("title_online"); }},
            {81, [] { hl::PressKey(media::key::Digit3); }},
            {83, [] { hl::ReleaseKey(media::key::Digit3); }},
            {110, [] { Save("title_about"); }},
            {111, Tap(media::key::Tab)},
            {150, [] { Save("settings_panel"); }},
            {151, Tap(media::key::Tab)},
            {200, [] { hl::PressKey(media::key::Escape); }}},
           [] { ui::TitleMenu(); });
  hl::ReleaseKey(media::key::Escape);
}

// A stretch of play on one stage: thorns far above score without ending
// the game, low ones stand in view.
void PlayScreens() {
  for (int stage = 0; stage <= game::kFinalStage; ++stage) {
    game::ResetWorld();
    engine::Frame.PauseState = engine::PauseMode::kInGame;
    game::StartGame();
    game::G.state.Stage = stage;
    game::G.course.ColumnValue.fill(0);
    for (auto [i, v] : {std::pair{1, 45}, {2, 45}, {3, 45}, {4, 45}, {8, 2}, {10, 1}, {12, 3}})
      game::G.course.ColumnValue[static_cast<size_t>(i)] = v;
    hl::PressKey(media::key::Right);
    bool alive = true;
    for (int f = 0; f < 34 && alive; ++f) {
      if (f == 20) game::G.state.Combo = 25;  // a long combo throws the sparks high
      // The first stage shows the newcomer's hint, as a new player sees it.
      if (stage == 0 && f == 33) engine::Settings[engine::ThornsPassed] = 0;
      alive = game::PlayFrame();
    }
    hl::ReleaseKey(media::key::Right);
    if (alive) Save("play_stage" + std::to_string(stage + 1));
    if (stage == 0 && alive) {
      // The pause menu over the frozen game; Escape again chooses "Continue".
      Scripted({{2, Hold(media::key::Escape)},
                {60, [] { Save("pause_menu"); }},
                {61, Hold(media::key::Escape)}},
               [] {
                 for (int f = 0; f < 80 && game::PlayFrame(); ++f) {
                 }
               });
    }
    engine::Frame.PauseState = engine::PauseMode::kFrontEnd;
  }
}

void NameEntryScreen() {
  scores::PlayerName = "Tess";
  Scripted({{20, [] { Save("name_entry"); }}, {21, Tap(media::key::Enter)}}, [] { ui::EnterName(); });
}

void ClosingScreen() {
  Scripted({{1, [] {
               Save("closing");
               // The farewell waits for the keys to be let go, then for a key.
               hl::At(media::Millisecs() + 500, Hold(media::key::Space));
             }}},
           [] { ui::CloseProgram(); });
}

bool RenderAt(int width, int height, const fs::path& files) {
  g_size = std::to_string(width) + "x" + std::to_string(height);
  const fs::path root = fs::temp_directory_path() / ("thornwick_contact_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(files, root / "Files", fs::copy_options::recursive);
  std::ofstream(root / "Files" / "Setup.ini", std::ios::binary)
      << "[Graphics]\r\nFullscreen = False\r\nGFX Engine = DX7\r\nWidth=" << width
      << "\r\nHeight=" << height << "\r\n";
  media::ChangeDir(root.string());
  app::ResetAll();
  hl::CapturePresented(true);
  media::RecordDrawnText(g_check_text);
  engine::StartUp();
  engine::Frame.ShowDebug = 0;
  AddScores();
  TitleScreens();
  PlayScreens();
  NameEntryScreen();
  ClosingScreen();
  media::ChangeDir(fs::temp_directory_path().string());
  fs::remove_all(root);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  g_out = fs::absolute(argc > 1 ? argv[1] : "contact-sheet").string();
  std::vector<std::pair<int, int>> sizes;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int w = 0, h = 0;
    if (arg == "--check-text") g_check_text = true;
    else if (std::sscanf(arg.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) sizes.emplace_back(w, h);
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (sizes.empty()) sizes = {{800, 600}, {1280, 720}};
  const fs::path files = fs::path(THORNWICK_BUILD_DIR) / "Files";
  if (!fs::exists(files / "Common")) {
    std::fprintf(stderr, "no generated assets in %s (build the 'assets' target)\n", files.c_str());
    return 1;
  }
  fs::create_directories(g_out);
  if (!media::InitMedia(media::HeadlessBackend())) return 1;
  media::SetEndProgramHook([] { throw Ended{}; });
  for (auto [w, h] : sizes) RenderAt(w, h, files);
  std::printf("%d screens written to %s\n", g_saved, g_out.c_str());
  if (g_check_text) std::printf("%d pairs of text lines meet\n", g_clashes);
  return g_saved > 0 && g_clashes == 0 ? 0 : 1;
}
