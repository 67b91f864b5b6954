// Asset discovery and the player's folders (XDG base folders when the game's
// own folder is read-only).
#include "media/platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/platform/files.h"

namespace media {

namespace {

// The folders chosen by SetUpUserFolders, plus the two settings that steer that choice;
// ResetUserFolders puts all three back to their defaults.
struct PathsState {
  UserFolders folders;
  // When set, this replaces FolderWritable as the test of whether the files folder can be written.
  std::function<bool(const Str&)> filesWritable;
  bool installed = false;
};
PathsState g_paths;

bool Absolute(const Str& path) { return !path.empty() && path[0] == '/'; }

// Trailing slashes collapse to one: "/a//" gives "/a/", and "/" stays "/" rather than becoming
// "//".
Str WithSlash(Str folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder == "/" ? folder : folder + "/";
}

// A variable absent from env reads as "", the same as one set to empty.
Str Lookup(const UserEnvironment& env, const char* name) {
  auto it = env.vars.find(name);
  return it == env.vars.end() ? Str() : it->second;
}

// An XDG base folder: the variable when it holds an absolute path, else
// HOME + fallback; "" when neither is usable. Relative values are ignored,
// as the XDG Base Directory rules say.
Str XdgBase(const UserEnvironment& env, const char* var, const char* fallback) {
  const Str value = Lookup(env, var);
  if (Absolute(value)) return WithSlash(value);
  const Str home = Lookup(env, "HOME");
  if (!Absolute(home)) return "";
  return WithSlash(home) + fallback;
}

// An empty base stays empty, which PrepareUserFolders reports as no home folder.
Str GameFolderIn(const Str& base) { return base.empty() ? Str() : base + "thornwick/"; }

// Creates folder and its missing parents.
bool MakeDirs(const Str& folder) {
  // Creates each prefix that ends before a slash: "/h/u/g/" makes "/h", "/h/u" and "/h/u/g", then
  // checks that the whole path is a folder.
  for (size_t slash = folder.find('/', 1); slash != Str::npos; slash = folder.find('/', slash + 1))
    if (!MakeDir(folder.substr(0, slash))) return false;
  return PathType(folder) == 2;
}

}  // namespace

// Looks beside the program first, then in the share folder one level up; "" when neither holds a
// Files folder.
Str AssetRootFor(const Str& programFolder, const std::function<bool(const Str&)>& isFolder) {
  const Str here = WithSlash(programFolder);
  if (isFolder(here + "Files")) return here;
  const Str installed = here + "../share/thornwick/";
  if (isFolder(installed + "Files")) return installed;
  return "";
}

Str PicturesDirFromUserDirs(const Str& text, const Str& home) {
  Str value;
  size_t start = 0;
  // Lines are split on LF with trailing CR and spaces trimmed; the last XDG_PICTURES_DIR line
  // wins.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == Str::npos) end = text.size();
    Str line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const Str key = "XDG_PICTURES_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    value = line.substr(key.size());
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  // With home "/home/u", "$HOME/Pictures" gives "/home/u/Pictures"; an unusable home gives "".
  if (value.compare(0, 5, "$HOME") == 0) {
    if (!Absolute(home)) return "";
    value = WithSlash(home) + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
  }
  if (!Absolute(value)) return "";
  // "$HOME/" alone means no pictures folder of its own.
  if (WithSlash(value) == WithSlash(home)) return "";
  return WithSlash(value);
}

UserFolders ChooseUserFolders(bool filesWritable, const UserEnvironment& env,
                              const std::function<bool(const Str&)>& picturesExists) {
  UserFolders f;
  // A writable files folder returns the defaults untouched; only otherwise are the XDG folders
  // filled in.
  if (filesWritable) return f;
  f.inPlace = false;
  f.config = GameFolderIn(XdgBase(env, "XDG_CONFIG_HOME", ".config/"));
  f.state = GameFolderIn(XdgBase(env, "XDG_STATE_HOME", ".local/state/"));
  f.data = GameFolderIn(XdgBase(env, "XDG_DATA_HOME", ".local/share/"));
  const Str pictures = PicturesDirFromUserDirs(env.userDirsText, Lookup(env, "HOME"));
  // Falls back to the data folder when user-dirs names no pictures folder or names one that does
  // not exist.
  f.pictures = !pictures.empty() && picturesExists(pictures) ? pictures : f.data;
  return f;
}

bool FolderWritable(const Str& folder) {
  // X_OK is needed too: files can only be created in a folder that can be searched.
  return PathType(folder) == 2 && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::vector<Str> PrepareUserFolders(const UserFolders& folders) {
  std::vector<Str> problems;
  if (folders.inPlace) return problems;
  const struct {
    const Str& folder;
    const char* what;
  } kinds[] = {{folders.config, "settings (Setup.ini) are not saved; defaults are used"},
               {folders.state, "the log (Debug.txt) is not written"},
               {folders.data, "scores (nuscores.dat) are kept only while the game runs"}};
  for (const auto& k : kinds) {
    // XdgBase found neither an absolute variable nor an absolute HOME.
    if (k.folder.empty()) {
      problems.push_back(Str("no home folder (HOME unset or relative): ") + k.what);
      continue;
    }
    // Each folder is tried and reported on its own, so one failure does not stop the rest.
    if (!MakeDirs(k.folder) || !FolderWritable(k.folder))
      problems.push_back("cannot write to " + k.folder + ": " + k.what);
  }
  return problems;
}

UserEnvironment CurrentUserEnvironment() {
  UserEnvironment env;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
    if (const char* v = std::getenv(name)) env.vars[name] = v;
  // HOME from the environment wins; the password database is asked only when it is unset.
  if (env.vars.count("HOME") == 0) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) env.vars["HOME"] = pw->pw_dir;
  }
  const Str config = XdgBase(env, "XDG_CONFIG_HOME", ".config/");
  std::vector<uint8_t> bytes;
  // The config base comes from the variables just gathered, so XDG_CONFIG_HOME decides where
  // user-dirs.dirs is read; a missing file leaves userDirsText empty.
  if (!config.empty() && ReadFileBytes(config + "user-dirs.dirs", bytes))
    env.userDirsText.assign(bytes.begin(), bytes.end());
  return env;
}

const UserFolders& SetUpUserFolders(const Str& filesFolder) {
  // An installed tree is never written in place, whatever the folder's permissions.
  const bool writable =
      !g_paths.installed &&
      (g_paths.filesWritable ? g_paths.filesWritable(filesFolder) : FolderWritable(filesFolder));
  g_paths.folders = ChooseUserFolders(writable, CurrentUserEnvironment(),
                                      [](const Str& p) { return PathType(p) == 2; });
  // Problems only go to stderr; the chosen folders are returned anyway.
  for (const Str& problem : PrepareUserFolders(g_paths.folders)) ReportProblem("thornwick: " + problem);
  return g_paths.folders;
}

void SetInstalledTree(bool installed) { g_paths.installed = installed; }

void SetFilesWritableCheck(std::function<bool(const Str&)> check) {
  g_paths.filesWritable = std::move(check);
}

const UserFolders& CurrentUserFolders() { return g_paths.folders; }

void ResetUserFolders() { g_paths = PathsState{}; }

// In-place folders give "".
Str ScreenshotFolder() { return g_paths.folders.inPlace ? Str() : g_paths.folders.pictures; }

void ReportProblem(const Str& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace media
