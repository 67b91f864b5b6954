// The layering check: reads every #include and every target_link_libraries of
// the source tree and reports, as path:line, each one that goes up or
// sideways in the layer graph, and each outside header (neither ours nor the
// standard library's) in a folder not allowed to use it.
//
// Usage: layer_check ROOT
//          checks a tree: exit 0 when clean, 1 on findings, 2 on usage errors
//        layer_check --expect FILE ROOT [--expect FILE ROOT ...]
//          checks fake trees against the findings each must give, one
//          "path:line words-of-the-message" a line in FILE, so the check is
//          seen to fail where it should and only there
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

Names Cat(std::initializer_list<Names> parts) {
  Names all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// ---------------------------------------------------------------------------
// The layer graph. A file belongs to the row whose folder holds it most
// closely (media/render/driver_gl.cpp: media/render); a file in no row is a
// finding. It may include files of its own row and of the rows it names ("*":
// every row). A CMake target belongs to the folder of the file defining it
// and may link our own libraries by the same rule.
struct Layer {
  std::string folder;
  Names may_include;
  const char* why;
  bool exact = false;  // the folder itself only, not its sub-folders
};

const Names kMediaParts = {"media/base", "media/platform", "media/render", "media/sound"};
// Media as the layers above see it: all but the two machines. The row
// "media" is files directly in media/ (its CMakeLists: the umbrella library).
const Names kMedia = Cat({kMediaParts, {"media"}});
const Names kMediaAll = Cat({kMedia, {"media/headless"}});

const std::vector<Layer> kLayers = {
    {"media/base", {}, "strings, lists, random numbers, thread pool: the bottom"},
    {"media/platform", {"media/base"}, "clock, files, paths, sockets, input, window, ops table"},
    {"media/render", {"media/base", "media/platform"}, "drivers, rasterizer, images, fonts"},
    {"media/sound", {"media/base", "media/platform"}, "decoding, mixing, audio drivers"},
    {"media/sdl", {"media/base", "media/platform"}, "the program's machine: SDL's window, devices, clock"},
    {"media/headless", kMediaParts, "the test back end, over every other part of media"},
    {"media", Cat({kMediaParts, {"media/headless"}}), "files directly in media/: all of it", true},
    {"assets", {}, "what the generated asset files hold: read by the screens, written by tools"},
    {"audio", kMedia, "effects, songs, music over media's sound"},
    {"scores", kMedia, "score records, the score file, the wire protocol"},
    {"engine", Cat({kMedia, {"assets", "audio", "scores"}}), "the framework under every screen"},
    {"game", Cat({kMedia, {"assets", "audio", "scores", "engine"}}), "the game itself"},
    {"ui", Cat({kMedia, {"assets", "audio", "scores", "engine", "game"}}), "the front-end screens"},
    {"app", Cat({kMedia, {"media/sdl", "media/headless", "assets", "audio", "scores", "engine", "game", "ui"}}),
     "the program, which starts the SDL machine (or the headless one to verify a replay)"},
    {"server", {"scores", "media/base"}, "its own program: scrambling and strings, no platform"},
    {"tools", Cat({kMedia, {"assets"}}), "the asset generator, over media"},
    {"tests", {"*"}, "tests/CMakeLists.txt builds the harness and most test programs", true},
    {"tests/media", Cat({kMediaAll, {"tools"}}), "media's tests (fixtures made by the tools' encoder)"},
    {"tests/audio", Cat({kMediaAll, {"audio", "tools", "tests/media"}}), "audio's tests"},
    {"tests/scores", Cat({kMediaAll, {"scores", "tests/media"}}), "scores' tests"},
    {"tests/engine",
     Cat({kMediaAll, {"assets", "audio", "scores", "engine", "tests/media", "tests/audio",
                      "tests/scores"}}),
     "the framework's tests"},
    {"tests/game",
     Cat({kMediaAll, {"assets", "audio", "scores", "engine", "game", "tests/media",
                      "tests/audio", "tests/scores", "tests/engine"}}),
     "the game's tests"},
    {"tests/ui",
     Cat({kMediaAll, {"assets", "audio", "scores", "engine", "game", "ui", "tests/media",
                      "tests/audio", "tests/scores", "tests/engine", "tests/game"}}),
     "the screens' tests"},
    {"tests/app", {"*"}, "the program's tests and the end-to-end runs of the whole program"},
    {"tests/server", {"server", "scores", "media/base"}, "the server's tests"},
    {"tests/gpu", Cat({kMediaAll, {"media/sdl", "tests"}}),
     "render drivers and the SDL machine in real windows: media only (and the golden images)"},
    {"tests/support", Cat({kMediaAll, {"assets", "audio", "scores", "engine", "tools"}}),
     "the harness (media) and the engine tests' support: no layer above the engine"},
    {"tests/contact", {"*"}, "the contact sheet renders every screen"},
    {"tests/fuzz", {"*"}, "each fuzz target reaches the reader it feeds"},
    {"tests/layering", {}, "this check: the standard library only"},
    {"bench", {"*"}, "benchmarks of the whole program"},
};

// Rows open to every row under a folder, whatever the graph says.
struct Opening {
  std::string layer, to_rows_under;
  const char* why;
};
const std::vector<Opening> kOpenings = {
    {"tests/support", "tests", "open to every test for now; drop to hold tests to the graph"},
};

// ---------------------------------------------------------------------------
// Outside headers: neither in the tree nor the standard library's. A folder
// may use those its row lists (by prefix: "sys/" is every sys/ header); a
// folder with no row, none.
const Names kSdl = {"SDL.h", "SDL_", "SDL2/"};
const Names kPosix = {"unistd.h", "sys/", "fcntl.h", "poll.h", "netdb.h", "netinet/", "arpa/",
                      "pwd.h", "dirent.h", "dlfcn.h", "malloc.h", "sched.h", "pthread.h", "syslog.h"};
const Names kBaseOut = {"sched.h", "pthread.h"};
const Names kPlatformOut = kPosix;
const Names kRenderOut = Cat({kSdl, {"GL/", "png.h", "jpeglib.h", "jerror.h", "ft2build.h",
                                     "emmintrin.h", "immintrin.h", "sched.h", "pthread.h"}});
const Names kSoundOut = Cat({kSdl, {"vorbis/", "ogg/", "dlfcn.h", "AL/"}});

struct Outside {
  std::string folder;
  Names headers;
  const char* why;
  bool exact = false;  // the folder itself only, not its sub-folders
};
const std::vector<Outside> kOutside = {
    {"media/base", kBaseOut, "the thread pool pins and names its threads"},
    {"media/platform", kPlatformOut, "the platform services over POSIX (SDL is the machine's)"},
    {"media/render", kRenderOut, "GL and SDL drivers, SIMD bands, image and font libraries"},
    {"media/sound", kSoundOut, "SDL audio, Ogg Vorbis, OpenAL loaded at run time"},
    {"media/sdl", Cat({kSdl, {"dlfcn.h"}}), "SDL, and Xlib's error handler found at run time"},
    {"media/headless", {}, "the test back end runs on any machine"},
    {"media", Cat({kBaseOut, kPlatformOut, kRenderOut, kSoundOut}), "files directly in media/",
     true},
    {"assets", {}, "plain constants"},
    {"audio", {}, "reaches sound only through media"},
    {"scores", {}, "reaches files and sockets only through media"},
    {"engine", {}, "reaches the machine only through media"},
    {"game", {}, "reaches the machine only through media"},
    {"ui", {}, "reaches the machine only through media"},
    {"app", {}, "reaches the machine only through media"},
    {"server",
     {"sqlite3.h", "libpq-fe.h", "sodium.h", "microhttpd.h", "arpa/inet.h", "fcntl.h", "netinet/in.h",
      "poll.h", "spawn.h", "sys/resource.h", "sys/socket.h", "sys/stat.h", "sys/syscall.h", "sys/wait.h", "syslog.h",
      "unistd.h", "sys/epoll.h", "sys/eventfd.h"},
     "its two store engines (and pg_dump for backups), crypto and HTTP front end, the POSIX calls it makes, "
     "and the event loop of the gate that accepts connections before the HTTP library sees them"},
    {"tools", {"ft2build.h", "vorbis/", "ogg/", "png.h", "zlib.h"},
     "the fonts, sounds and images it writes"},
    {"tests",
     Cat({{"gtest/", "gmock/", "benchmark/", "GL/", "X11/", "png.h", "zlib.h", "jpeglib.h",
           "sqlite3.h", "libpq-fe.h", "sodium.h"},
          kSdl, kPosix}),
     "tests look at the machine and the files directly"},
    {"bench", Cat({{"benchmark/"}, kSdl, kPosix}), "measured against SDL and the machine"},
};

// Headers named by a macro (#include FT_FREETYPE_H): macro prefix and the
// header defining it; allowed where that header is. Any other macro fails.
const std::vector<std::pair<std::string, std::string>> kMacroHeaders = {{"FT_", "ft2build.h"}};

// Who may link SDL2::*, and PRIVATE only, so no library hands SDL upwards.
// A row's folder; with a trailing "/", every row under it.
const Names kSdlLinkers = {"media/sdl", "media/render", "media/sound", "media",
                           "tools",          "bench",        "tests",       "tests/"};

// Where an include is searched, after the including file's own folder (for
// the quoted form): the root for every file, and tests/ for the tests.
const std::vector<std::pair<std::string, std::string>> kSearch = {{"", ""}, {"tests", "tests"}};

// Never read: fake trees inside this one. build*/ and hidden folders neither.
const Names kSkip = {"tests/layering/fixtures"};

// The C++20 library and the C library (signal.h and time.h are C headers, so
// only the POSIX calls made through them escape this check).
const std::set<std::string> kStandard = {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
    "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
    "exception", "execution", "filesystem", "format", "forward_list", "fstream", "functional",
    "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator",
    "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex", "new",
    "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream",
    "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view", "strstream",
    "syncstream", "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo",
    "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector", "version",
    "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath",
    "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring",
    "ctime", "cuchar", "cwchar", "cwctype",
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h",
    "iso646.h", "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h",
    "stdarg.h", "stdatomic.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h",
    "stdnoreturn.h", "string.h", "tgmath.h", "threads.h", "time.h", "uchar.h", "wchar.h",
    "wctype.h"};

const std::set<std::string> kSourceExtensions = {".cpp", ".cc", ".cxx", ".c",   ".h",  ".hh",
                                                 ".hpp", ".hxx", ".inl", ".ipp", ".inc", ".tcc"};

// ---------------------------------------------------------------------------

struct Finding {
  std::string file;
  int line;
  std::string what;
};

struct Report {
  std::vector<Finding> findings;
  int files = 0, includes = 0, cmake_files = 0, links = 0;
};

bool IsWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)); }
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}
// Whether path is folder or inside it ("" holds everything).
bool Under(const std::string& path, const std::string& folder) {
  return folder.empty() || path == folder || StartsWith(path, folder + "/");
}
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The row holding a folder most closely, or null.
template <typename Row>
const Row* RowOf(const std::vector<Row>& rows, const std::string& folder) {
  const Row* best = nullptr;
  for (const auto& r : rows)
    if ((r.exact ? folder == r.folder : Under(folder, r.folder)) &&
        (!best || r.folder.size() > best->folder.size()))
      best = &r;
  return best;
}

bool MayInclude(const Layer& from, const Layer& to) {
  if (&from == &to) return true;
  for (const auto& n : from.may_include)
    if (n == "*" || n == to.folder) return true;
  for (const auto& o : kOpenings)
    if (o.layer == to.folder && Under(from.folder, o.to_rows_under)) return true;
  return false;
}

bool MayUseOutside(const std::string& folder, const std::string& header) {
  const Outside* row = RowOf(kOutside, folder);
  return row && std::any_of(row->headers.begin(), row->headers.end(),
                            [&](const std::string& p) { return StartsWith(header, p); });
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A source file as the preprocessor sees it: spliced lines joined, each
// comment one blank, the text of raw strings dropped; with the physical line
// of every character kept, so findings name the line of the '#'.
struct Text {
  std::string chars;
  std::vector<int> lines;
};

Text Clean(const std::string& s) {
  Text t;
  const size_t n = s.size();
  size_t i = 0;
  int line = 1;
  auto at = [&](size_t k) { return k < n ? s[k] : '\0'; };
  auto put = [&](char c) { t.chars += c, t.lines.push_back(line); };
  auto splice = [&] {
    while (at(i) == '\\' && (at(i + 1) == '\n' || (at(i + 1) == '\r' && at(i + 2) == '\n')))
      i += at(i + 1) == '\n' ? 2 : 3, ++line;
  };
  // The word just written: a raw string's prefix, or a number a ' separates.
  auto last_word = [&] {
    size_t k = t.chars.size();
    while (k > 0 && (IsWord(t.chars[k - 1]) || t.chars[k - 1] == '\'')) --k;
    return t.chars.substr(k);
  };
  while (splice(), i < n) {
    const char c = s[i];
    const std::string word = c == '"' || c == '\'' ? last_word() : "";
    if (c == '/' && at(i + 1) == '/') {
      put(' ');
      while (splice(), i < n && s[i] != '\n') ++i;
    } else if (c == '/' && at(i + 1) == '*') {
      put(' ');
      for (i += 2; i < n && !(s[i] == '*' && at(i + 1) == '/'); ++i) line += s[i] == '\n';
      i += 2;
    } else if (c == '"' && (word == "R" || word == "LR" || word == "uR" || word == "UR" ||
                            word == "u8R")) {
      const size_t open = std::min(n, s.find('(', i));
      const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
      const size_t end = s.find(close, open);
      const size_t after = end == std::string::npos ? n : end + close.size();
      line += static_cast<int>(std::count(s.begin() + i, s.begin() + after, '\n'));
      put('"'), put('"');
      i = after;
    } else if (c == '"' || (c == '\'' && !(word.size() && std::isdigit(word[0])))) {
      put(s[i++]);  // a literal, to its closing quote or the line's end
      while (splice(), i < n && s[i] != '\n') {
        const char d = s[i++];
        put(d);
        if (d == '\\' && i < n && s[i] != '\n') put(s[i++]);
        else if (d == c) break;
      }
    } else {
      put(c);
      line += c == '\n';
      ++i;
    }
  }
  return t;
}

// The tree path an include names, or "": from the including file's folder
// (quoted form only), then from the search roots, as the compiler looks.
std::string Resolve(const fs::path& root, const std::string& file, const std::string& name,
                    bool quoted) {
  auto in_tree = [&](const fs::path& p) {
    const std::string r = p.lexically_normal().generic_string();
    return !r.empty() && !StartsWith(r, "..") && fs::is_regular_file(root / r) ? r : "";
  };
  if (fs::path(name).is_absolute())
    return in_tree(fs::path(name).lexically_normal().lexically_relative(
        fs::absolute(root).lexically_normal()));
  Names bases;
  if (quoted) bases.push_back(FolderOf(file));
  for (const auto& [under, base] : kSearch)
    if (Under(file, under)) bases.push_back(base);
  for (const auto& b : bases)
    if (const std::string r = in_tree(fs::path(b) / name); !r.empty()) return r;
  return "";
}

// One include: written as in the file ("x", <x> or a macro's name).
void CheckInclude(const fs::path& root, const std::string& file, const Layer& row, int line,
                  const std::string& written, Report& report, Names& queue) {
  auto find = [&](const std::string& what) { report.findings.push_back({file, line, what}); };
  const std::string folder = FolderOf(file);
  if (IsWord(written[0])) {
    for (const auto& [prefix, header] : kMacroHeaders)
      if (StartsWith(written, prefix)) {
        if (!MayUseOutside(folder, header))
          find("#include " + written + " is " + header + "'s, not for " + folder + "/");
        return;
      }
    find("#include " + written + ": a header named by a macro this check cannot follow");
    return;
  }
  const std::string name = written.substr(1, written.size() - 2);
  if (const std::string target = Resolve(root, file, name, written[0] == '"'); !target.empty()) {
    queue.push_back(target);
    const Layer* to = RowOf(kLayers, FolderOf(target));
    if (!to)
      find(written + " is " + target + ", in no layer of the table");
    else if (!MayInclude(row, *to))
      find(written + " is " + target + " of " + to->folder + ", which " + row.folder +
           " may not include");
  } else if (!kStandard.count(name) && !MayUseOutside(folder, name)) {
    find(written + " is outside the tree and the standard library, not for " + folder + "/");
  }
}

void ScanFile(const fs::path& root, const std::string& file, Report& report, Names& queue) {
  ++report.files;
  const Layer* row = RowOf(kLayers, FolderOf(file));
  if (!row) {
    report.findings.push_back({file, 1, "in no layer of the table"});
    return;
  }
  const Text t = Clean(Read(root / file));
  const std::string& c = t.chars;
  for (size_t start = 0, end; start < c.size(); start = end + 1) {
    end = std::min(c.size(), c.find('\n', start));
    auto skip_blanks = [&](size_t k) {
      while (k < end && IsSpace(c[k])) ++k;
      return k;
    };
    size_t i = skip_blanks(start);
    const bool hash = i < end && (c[i] == '#' || c.compare(i, 2, "%:") == 0);
    if (!hash) continue;
    const int line = t.lines[i];
    i = skip_blanks(i + (c[i] == '#' ? 1 : 2));
    size_t j = i;
    while (j < end && IsWord(c[j])) ++j;
    const std::string directive = c.substr(i, j - i);
    if (directive != "include" && directive != "include_next" && directive != "import") continue;
    ++report.includes;
    i = skip_blanks(j);
    size_t stop = i < end && c[i] == '"' ? c.find('"', i + 1)
                  : i < end && c[i] == '<' ? c.find('>', i + 1)
                                           : i;
    if (stop == i) {  // a macro's name
      while (stop < end && IsWord(c[stop])) ++stop;
      if (stop > i && !std::isdigit(static_cast<unsigned char>(c[i]))) --stop;
      else stop = end;
    }
    if (stop < end)
      CheckInclude(root, file, *row, line, c.substr(i, stop + 1 - i), report, queue);
    else
      report.findings.push_back({file, line, "an include this check cannot read"});
  }
}

// ---------------------------------------------------------------------------
// CMake: each command with its arguments and their lines; comments, quoted
// and bracket arguments read as CMake reads them.
struct Arg {
  std::string text;
  int line;
};
struct Command {
  std::string name;
  std::vector<Arg> args;
};

std::vector<Command> ParseCMake(const std::string& s) {
  std::vector<Command> out;
  const size_t n = s.size();
  size_t i = 0;
  int line = 1, depth = 0;
  // A bracket opening ("[[", "[=[", ...) at k: its length, and its closing.
  auto bracket = [&](size_t k, std::string& close) -> size_t {
    size_t j = k + 1;
    while (j < n && s[j] == '=') ++j;
    if (k >= n || s[k] != '[' || j >= n || s[j] != '[') return 0;
    close = "]" + std::string(j - k - 1, '=') + "]";
    return j + 1 - k;
  };
  auto skip_past = [&](const std::string& close) {
    const size_t e = std::min(n, s.find(close, i));
    const std::string text = s.substr(i, e - i);
    line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    i = std::min(n, e + close.size());
    return text;
  };
  while (i < n) {
    const char c = s[i];
    std::string close;
    if (c == '\n') {
      ++line, ++i;
    } else if (c == '#') {
      if (const size_t len = bracket(i + 1, close)) i += 1 + len, skip_past(close);
      else while (i < n && s[i] != '\n') ++i;
    } else if (depth == 0) {  // between commands: a name and its '('
      size_t j = i, k;
      while (j < n && IsWord(s[j])) ++j;
      for (k = j; k < n && (s[k] == ' ' || s[k] == '\t');) ++k;
      if (j == i || k == n || s[k] != '(') {
        i = std::max(j, i + 1);
        continue;
      }
      std::string name = s.substr(i, j - i);
      for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out.push_back({name, {}});
      depth = 1, i = k + 1;
    } else if (IsSpace(c) || c == '(' || c == ')') {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      ++i;
    } else {
      Arg arg{"", line};
      if (c == '"') {
        for (++i; i < n && s[i] != '"'; ++i) {
          if (s[i] == '\\' && i + 1 < n) ++i;
          line += s[i] == '\n';
          arg.text += s[i];
        }
        ++i;
      } else if (const size_t len = bracket(i, close)) {
        i += len;
        arg.text = skip_past(close);
      } else {
        for (; i < n && !IsSpace(s[i]) && !std::strchr("()#\"", s[i]); ++i) {
          if (s[i] == '\\' && i + 1 < n) ++i;
          arg.text += s[i];
        }
      }
      out.back().args.push_back(arg);
    }
  }
  return out;
}

Names Split(const std::string& s, const char* separators) {
  Names parts(1);
  for (const char c : s)
    if (!std::strchr(separators, c)) parts.back() += c;
    else if (!parts.back().empty()) parts.emplace_back();
  if (parts.back().empty()) parts.pop_back();
  return parts;
}

// Each target_link_libraries: our own libraries against the graph, SDL2::
// against the SDL rule. A target's folder is that of the file defining it
// (or, for a name this cannot read, of the file linking it).
void CheckLinks(const fs::path& root, const Names& cmake_files, Report& report) {
  struct Target {
    std::string folder;
    bool library;
  };
  std::map<std::string, Target> targets;
  std::vector<std::pair<std::string, std::vector<Command>>> parsed;
  for (const auto& f : cmake_files) {
    ++report.cmake_files;
    parsed.emplace_back(f, ParseCMake(Read(root / f)));
    for (const auto& cmd : parsed.back().second)
      if ((cmd.name == "add_library" || cmd.name == "add_executable") && !cmd.args.empty() &&
          cmd.args[0].text.find("${") == std::string::npos &&
          !(cmd.args.size() > 1 && cmd.args[1].text == "IMPORTED"))
        targets[cmd.args[0].text] = {FolderOf(f), cmd.name == "add_library"};
  }
  const std::set<std::string> keywords = {"PUBLIC",       "PRIVATE", "INTERFACE", "LINK_PUBLIC",
                                          "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"};
  for (const auto& entry : parsed) {
    // A plain name, not a structured binding: clang 14 cannot capture those.
    const std::string& file = entry.first;
    for (const auto& cmd : entry.second) {
      if (cmd.name != "target_link_libraries" || cmd.args.empty()) continue;
      const std::string& name = cmd.args[0].text;
      const auto known = targets.find(name);
      const std::string folder = known != targets.end() ? known->second.folder : FolderOf(file);
      const Layer* row = RowOf(kLayers, folder);
      std::string visibility = "no keyword";
      for (size_t a = 1; a < cmd.args.size(); ++a) {
        auto find = [&](const std::string& what) {
          report.findings.push_back({file, cmd.args[a].line, what});
        };
        if (keywords.count(cmd.args[a].text)) {
          visibility = cmd.args[a].text;
          continue;
        }
        for (const auto& item : Split(cmd.args[a].text, ";")) {
          if (item.find("SDL2::") != std::string::npos) {
            ++report.links;
            if (visibility != "PRIVATE" && visibility != "LINK_PRIVATE")
              find(name + " links " + item + " with " + visibility +
                   ": SDL is linked PRIVATE only");
            auto linker = [&](const std::string& l) {
              return l.back() == '/' ? StartsWith(row->folder, l) : row->folder == l;
            };
            if (!row || std::none_of(kSdlLinkers.begin(), kSdlLinkers.end(), linker))
              find(name + " in " + folder + "/ links " + item + ": SDL is not for " + folder + "/");
            continue;
          }
          // Our libraries, also inside generator expressions.
          const bool genex = item.find("$<") != std::string::npos;
          for (const auto& lib : genex ? Split(item, "$<>:,") : Names{item}) {
            const auto it = targets.find(lib);
            if (it == targets.end() || !it->second.library) continue;
            ++report.links;
            const Layer* to = RowOf(kLayers, it->second.folder);
            if (!row || !to)
              find(name + " links " + lib + ": " + (row ? it->second.folder : folder) +
                   "/ is in no layer of the table");
            else if (!MayInclude(*row, *to))
              find(name + " of " + row->folder + " links " + lib + " of " + to->folder +
                   ", which " + row->folder + " may not include");
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------

Report Check(const fs::path& root) {
  Report report;
  Names queue, cmake_files;
  const auto options = fs::directory_options::skip_permission_denied;
  for (auto it = fs::recursive_directory_iterator(root, options); it != decltype(it)(); ++it) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    const std::string leaf = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    if (it->is_directory()) {
      if (leaf[0] == '.' || (it.depth() == 0 && StartsWith(leaf, "build")) ||
          std::count(kSkip.begin(), kSkip.end(), rel))
        it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      if (kSourceExtensions.count(ext)) queue.push_back(rel);
      if (leaf == "CMakeLists.txt" || ext == ".cmake") cmake_files.push_back(rel);
    }
  }
  std::sort(queue.begin(), queue.end());
  std::sort(cmake_files.begin(), cmake_files.end());
  // Files the sources include are read too, whatever their names end with.
  std::set<std::string> seen;
  for (size_t q = 0; q < queue.size(); ++q)
    if (seen.insert(queue[q]).second) ScanFile(root, std::string(queue[q]), report, queue);
  CheckLinks(root, cmake_files, report);
  std::stable_sort(report.findings.begin(), report.findings.end(), [](auto& a, auto& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return report;
}

// Matches each expected "path:line text" with one finding at that place whose
// message holds the text; every finding must be matched.
bool MatchExpected(const std::string& expect_file, const Report& report) {
  std::ifstream in(expect_file);
  std::vector<bool> used(report.findings.size());
  bool ok = true;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string where, text;
    if (!(words >> where) || where[0] == '#') continue;
    std::getline(words >> std::ws, text);
    while (!text.empty() && IsSpace(text.back())) text.pop_back();
    size_t k = 0;
    for (; k < used.size(); ++k) {
      const Finding& f = report.findings[k];
      if (!used[k] && f.file + ":" + std::to_string(f.line) == where &&
          f.what.find(text) != std::string::npos)
        break;
    }
    if (k < used.size()) used[k] = true;
    else std::printf("expected, not reported: %s %s\n", where.c_str(), text.c_str()), ok = false;
  }
  for (size_t k = 0; k < used.size(); ++k)
    if (!used[k])
      std::printf("reported, not expected: %s:%d\n", report.findings[k].file.c_str(),
                  report.findings[k].line), ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, fs::path>> runs;  // expectations ("" for none), root
  if (argc == 2 && argv[1][0] != '-') runs.push_back({"", argv[1]});
  for (int a = 1; argc > 2 && a < argc; a += 3) {
    if (a + 2 >= argc || std::string(argv[a]) != "--expect") runs.clear(), a = argc;
    else runs.push_back({argv[a + 1], argv[a + 2]});
  }
  if (runs.empty()) {
    std::fprintf(stderr, "usage: %s ROOT\n       %s --expect FILE ROOT [--expect FILE ROOT ...]\n",
                 argv[0], argv[0]);
    return 2;
  }
  bool ok = true;
  for (const auto& [expect, root] : runs) {
    if (!fs::is_directory(root) || (!expect.empty() && !fs::is_regular_file(expect))) {
      const bool dir = fs::is_directory(root);
      std::fprintf(stderr, "layer_check: no such %s: %s\n", dir ? "file" : "folder",
                   dir ? expect.c_str() : root.c_str());
      return 2;
    }
    const Report report = Check(root);
    if (report.files == 0) {
      std::fprintf(stderr, "layer_check: no source files under %s\n", root.c_str());
      return 2;
    }
    for (const auto& f : report.findings)
      std::printf("%s:%d: %s\n", f.file.c_str(), f.line, f.what.c_str());
    std::printf("layer_check %s: %d files, %d includes, %d CMake files, %d links checked, "
                "%zu findings\n", root.c_str(), report.files, report.includes, report.cmake_files,
                report.links, report.findings.size());
    if (!(expect.empty() ? report.findings.empty() : MatchExpected(expect, report))) ok = false;
  }
  return ok ? 0 : 1;
}
