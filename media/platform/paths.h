// Where the game finds its assets and where it writes the player's files.
//
// Assets: "Files/" beside the executable (a build folder, a portable unpack),
// else "../share/thornwick/Files/" from it (an installed tree), so the tree
// can be moved anywhere.
//
// Player files: when the Files folder is writable and not part of an
// installed tree, everything stays where it always was (Setup.ini and Debug.txt in Files/, the score file in the game
// folder). Otherwise each kind of file goes to its XDG base folder:
// settings and the crash marker to $XDG_CONFIG_HOME/thornwick/, the log to
// $XDG_STATE_HOME/thornwick/, the score file to $XDG_DATA_HOME/thornwick/,
// screenshots to the user's pictures folder when it exists, else the data
// folder. Unset, empty or relative XDG values are ignored and the defaults
// (~/.config, ~/.local/state, ~/.local/share) used instead.
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "media/base/mstring.h"

namespace media {

// The folder that holds "Files/", ending in '/', for a program in
// programFolder ("/usr/games/" or "/opt/x/bin/", ending in '/'); "" when
// neither place holds a folder. isFolder answers for a path.
Str AssetRootFor(const Str& programFolder, const std::function<bool(const Str&)>& isFolder);

// The player's folders, each absolute and ending in '/'. With inPlace set the
// folders are empty and every file keeps its old place beside the assets.
struct UserFolders {
  bool inPlace = true;
  Str config;    // Setup.ini, the crash marker
  Str state;     // Debug.txt
  Str data;      // nuscores.dat
  Str pictures;  // screenshots
};

// The environment as the choice needs it: the variables, and the text of
// the user's "user-dirs.dirs" file ("" when there is none).
struct UserEnvironment {
  std::map<Str, Str> vars;
  Str userDirsText;
};

// The pure rule: inPlace when filesWritable, else the XDG folders of env.
// picturesExists answers whether the pictures folder named by user-dirs.dirs
// exists. When HOME is unset or relative and an XDG variable is too, that
// folder is "" (nowhere to write).
UserFolders ChooseUserFolders(bool filesWritable, const UserEnvironment& env,
                              const std::function<bool(const Str&)>& picturesExists);

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with
// "$HOME" expanded; "" when missing or not absolute.
Str PicturesDirFromUserDirs(const Str& text, const Str& home);

// Creates each folder of a per-user choice (with its parents). Returns one
// line per folder that could not be made or is not writable; the game then
// runs on with defaults and those files are not saved.
std::vector<Str> PrepareUserFolders(const UserFolders& folders);

// Whether the process can create files in folder.
bool FolderWritable(const Str& folder);

// The process's environment and the user's user-dirs.dirs.
UserEnvironment CurrentUserEnvironment();

// Set when the assets were found in "../share/thornwick/" (an installed tree):
// such a tree is never written, even by a user who could (root), so the
// player's files always go to the XDG folders then.
void SetInstalledTree(bool installed);

// The folders chosen at start-up for the Files folder filesFolder (absolute,
// ending in '/'), made ready; problems go to stderr. A test may replace the
// writability check of the Files folder (a root process can write anywhere).
const UserFolders& SetUpUserFolders(const Str& filesFolder);
void SetFilesWritableCheck(std::function<bool(const Str&)> check);  // null: FolderWritable
const UserFolders& CurrentUserFolders();
void ResetUserFolders();  // back to in place, the real writability check

// Where F11 saves screenshots: "" (the current folder, as before) in place,
// else the pictures folder.
Str ScreenshotFolder();

// Writes one line to the standard error stream.
void ReportProblem(const Str& line);

}  // namespace media
