// Shared set-up of the engine tests: a small data tree ("Files/Common" and
// "Files/269") made of synthesised assets, the engine state put back to its
// start values, and the log read back.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "support/harness.h"

namespace enginetest {

// A system TrueType face copied under the four font names; "" when none.
std::string SystemFace();

struct DataOptions {
  bool common = true;           // write "Files/Common/" at all
  std::set<std::string> omit;   // file names left out (either folder)
  std::vector<int> effects{3};  // numbered sound effects in the game folder
};

// Writes root/Files/Common and root/Files/269 (PNG images with the cell
// sizes the loaders cut, the jingle, effects, the four font names).
void MakeDataTree(const std::string& root, const DataOptions& options = {});

// Copies the generated assets of the build ("Files/" beside the binary) into
// root; false when they were not generated.
bool CopyGeneratedAssets(const std::string& root);

// The framework and the layers under it back to their start
// (engine::ResetEngine), the audio driver list as the start-up fills it, and
// the captured channel releases forgotten.
void ResetEngineState();
// The same with a reset of more layers in place of engine::ResetEngine (the
// game's, the front end's, the program's).
void ResetEngineState(void (*reset)());

// A harness fixture that runs in a scratch data tree with the game folder
// current and the log open on Files/Debug.txt.
class DataTreeTest : public harness::HeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What SetUp and TearDown put back: ResetEngineState; a fixture of a
  // higher layer resets that layer too.
  virtual void ResetState() { ResetEngineState(); }
  // Builds the tree (call once per test, before anything loads).
  void MakeTree(const DataOptions& options = {});
  // The log so far, one entry per line.
  std::vector<std::string> Log();
  std::string Files() const { return root_ + "/Files"; }
  std::string GameFolder() const { return root_ + "/Files/269"; }

  std::string root_;

 private:
  std::string previous_;
  std::vector<media::DisplayMode> modes_;  // the fake adapter's, put back afterwards
};

// Lines of text contains line exactly.
bool HasLine(const std::vector<std::string>& lines, const std::string& line);

}  // namespace enginetest
