// The layering check: reads every #include of the product's source tree and
// fails, naming file and line, on an include that goes up the layer order or
// sideways, and on a platform header outside media/.
//
//   media <- audio, scores <- engine <- game <- ui <- app
//   server -> scores, media (its own program);  tools -> media
//
// Usage: layer_check SOURCE_ROOT
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders each layer may include from (its own included).
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"media", {"media"}},
    {"audio", {"audio", "media"}},
    {"scores", {"scores", "media"}},
    {"engine", {"engine", "audio", "scores", "media"}},
    {"game", {"game", "engine", "audio", "scores", "media"}},
    {"ui", {"ui", "game", "engine", "audio", "scores", "media"}},
    {"app", {"app", "ui", "game", "engine", "audio", "scores", "media"}},
    {"server", {"server", "scores", "media"}},
    {"tools", {"tools", "media"}},
};

// Layers whose code must reach the platform only through media/.
const std::set<std::string> kAbovePlatform = {"audio", "scores", "engine", "game", "ui", "app"};
const char* const kPlatformHeaders[] = {"SDL", "GL/", "png.h", "jpeglib.h", "ft2build.h",
                                        "vorbis/", "AL/", "sys/socket.h", "netdb.h",
                                        "netinet/", "arpa/", "dlfcn.h"};

struct Finding {
  std::string where, what;
};

void CheckFile(const fs::path& root, const fs::path& file, const std::string& layer,
               std::vector<Finding>& findings, int& includes) {
  static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  static const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
  std::ifstream in(file);
  std::string line;
  int number = 0;
  const std::string name = fs::relative(file, root).generic_string();
  while (std::getline(in, line)) {
    ++number;
    std::smatch m;
    const std::string where = name + ":" + std::to_string(number);
    if (std::regex_search(line, m, quoted)) {
      ++includes;
      const std::string target = m[1];
      const auto slash = target.find('/');
      if (slash == std::string::npos) continue;  // beside the file itself
      const std::string to = target.substr(0, slash);
      if (!kAllowed.count(to)) continue;  // not one of the layers (a test's support, say)
      const auto& allowed = kAllowed.at(layer);
      if (!allowed.count(to))
        findings.push_back({where, "\"" + target + "\": " + layer + "/ may not include " + to +
                                       "/ (it is above or beside it)"});
    } else if (kAbovePlatform.count(layer) && std::regex_search(line, m, angled)) {
      ++includes;
      const std::string target = m[1];
      for (const char* p : kPlatformHeaders)
        if (target.rfind(p, 0) == 0)
          findings.push_back({where, "<" + target + ">: only media/ touches the platform"});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE_ROOT\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<Finding> findings;
  int files = 0, includes = 0;
  for (const auto& [layer, allowed] : kAllowed) {
    const fs::path dir = root / layer;
    if (!fs::is_directory(dir)) {
      std::fprintf(stderr, "layer folder missing: %s\n", dir.string().c_str());
      return 2;
    }
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      ++files;
      CheckFile(root, p, layer, findings, includes);
    }
  }
  for (const auto& f : findings) std::printf("%s: %s\n", f.where.c_str(), f.what.c_str());
  std::printf("%d files, %d includes checked, %zu against the layer order\n", files, includes,
              findings.size());
  return findings.empty() ? 0 : 1;
}
