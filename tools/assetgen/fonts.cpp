// Fonts: free faces from Debian font packages, copied under the file names
// the framework loads, with a credits file and the licence texts beside them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/canvas.h"

namespace assetgen {

namespace {

struct FontSource {
  FontRole role;
  const char* file;      // name under Common/
  const char* source;    // installed face, under the fonts folder
  const char* package;   // Debian package that installs it
  const char* face;      // shown in the credits
  const char* designer;  // short enough for one line of the about page; Latin-1
  const char* licence;
  const char* licence_file;  // copied under Common/FontLicences/
};

// The main face for large displays is a clean humanist sans; the one for
// small displays is narrower and rounder so the bigger sizes used there still
// fit; the display face is a condensed all-capitals headline face; the arcade
// face is a heavy geometric one.
const FontSource kFonts[] = {
    {FontRole::kMainLarge, "November.ttf", "truetype/lato/Lato-Bold.ttf",
     "fonts-lato", "Lato Bold", "Lukasz Dziedzic", "SIL Open Font License 1.1", "Lato.txt"},
    {FontRole::kMainSmall, "SVBasicManual.ttf", "opentype/dosis/Dosis-Bold.otf",
     "fonts-dosis", "Dosis Bold", "Edgar Tolentino & Pablo Impallari",
     "SIL Open Font License 1.1", "Dosis.txt"},
    {FontRole::kDisplay, "Blue Highway.ttf",
     "opentype/bebas-neue/BebasNeue-Regular.otf", "fonts-bebas-neue",
     "Bebas Neue", "Ryoichi Tsunekawa", "SIL Open Font License 1.1",
     "BebasNeue.txt"},
    {FontRole::kArcade, "Acknowledge TT BRK.ttf",
     "opentype/league-spartan/LeagueSpartan-ExtraBold.otf",
     "fonts-league-spartan", "League Spartan ExtraBold",
     "Micah Rich (The League of Moveable Type)",
     "SIL Open Font License 1.1", "LeagueSpartan.txt"},
};

const FontSource& Find(FontRole role) {
  for (const FontSource& f : kFonts)
    if (f.role == role) return f;
  throw std::runtime_error("no font for this role");
}

void Copy(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("cannot copy " + from + " to " + to + ": " + ec.message());
}

}  // namespace

// The system's fonts folder; ASSETGEN_FONT_ROOT names another (a test
// points it at an empty folder to see a missing face reported).
std::string FontRoot() {
  const char* root = std::getenv("ASSETGEN_FONT_ROOT");
  return root && *root ? root : "/usr/share/fonts";
}

std::string SourceFont(FontRole role) {
  const FontSource& f = Find(role);
  const std::string path = FontRoot() + "/" + f.source;
  // No stand-in face: a build without the face fails, naming it.
  if (!std::filesystem::is_regular_file(path))
    throw std::runtime_error(std::string("font face ") + f.face + " (" + path + ", shipped as " + f.file +
                             ") is missing; install the Debian package " + f.package +
                             " (listed in scripts/debian-packages.txt)");
  return path;
}

void GenerateFonts(const std::string& root) {
  const std::string common = root + "/" + kCommonDir;
  MakeDirs(common + "/FontLicences");
  std::ofstream credits(common + "/FONTS.txt", std::ios::binary);
  if (!credits) throw std::runtime_error("cannot write " + common + "/FONTS.txt");
  credits << "Fonts shipped with Thornwick\r\n\r\n";
  credits << "File|Face|Designer|Licence\r\n";
  for (const FontSource& f : kFonts) {
    Copy(SourceFont(f.role), common + "/" + f.file);
    std::string doc = std::string("/usr/share/doc/") + f.package + "/copyright";
    if (std::filesystem::exists(doc)) Copy(doc, common + "/FontLicences/" + f.licence_file);
    credits << f.file << "|" << f.face << "|" << f.designer << "|" << f.licence << "\r\n";
  }
  credits << "\r\nThe licence texts are in FontLicences/.\r\n";
  if (!credits) throw std::runtime_error("cannot write " + common + "/FONTS.txt");
}

}  // namespace assetgen
