// Setup.ini: the forgiving reader (any case, any spacing, unknown lines
// skipped, every setting defaulted) and the writer, which replaces the file
// whole through a temporary file so an interrupted write keeps the old one.
#include "engine/setup.h"

#include <algorithm>
#include <climits>

#include "engine/controls.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/mainflow.h"
#include "engine/settings.h"
#include "media/sound/audio.h"
#include "media/platform/files.h"
#include "media/platform/paths.h"

namespace engine {

namespace {
const char* const kSetupFile = "Setup.ini";
constexpr int kMaxVolume = 100;  // percent

// Where the file lives; wiped by ResetSetup.
struct SetupFile {
  // Where LoadSetup found (or looked for) it, absolute, ending in '/':
  // "Files/", or the player's config folder when Files is read-only. Empty
  // until LoadSetup has run.
  media::Str folder;
};
SetupFile g_setup;

// A number of the file, made positive. The most negative 32-bit value has no
// positive twin; it becomes the largest one instead of staying negative.
int AbsoluteInt(const media::Str& text) {
  const int v = media::ToInt(text);
  if (v == INT_MIN) return INT_MAX;
  return v < 0 ? -v : v;
}

bool StartsWithUpper(const media::Str& name, const media::Str& prefix) {
  return media::Upper(media::Left(name, media::Len(prefix))) == prefix;
}

// Volumes above 100 percent would overflow the loudness products of the
// mixer's callers; they are clamped and the log says so.
void ReadVolume(int slot, const char* label, const media::Str& value) {
  int v = AbsoluteInt(value);
  if (v > kMaxVolume) {
    LogLine(media::Str("\t") + label + " volume " + std::to_string(v) + " out of range, set to " +
            std::to_string(kMaxVolume));
    v = kMaxVolume;
  }
  Settings[slot] = v;
}

// What the lines read so far have named.
struct LinesSeen {
  bool driverNamed = false;
  bool thornsPassed = false;
};

// One line of the file; returns false when it matched no key.
bool ReadLine(const media::Str& line, LinesSeen& seen) {
  const media::Str key = media::Upper(media::Trim(media::FieldOf(line, "=", 1)));
  const media::Str value = media::Trim(media::FieldOf(line, "=", 2));
  const media::Str upperValue = media::Upper(value);

  if (key == "AUDIODRIVER") {
    seen.driverNamed = true;
    for (size_t i = 0; i < AudioDriverList.size(); ++i)
      if (value == AudioDriverList[i]) Settings[AudioDriver] = static_cast<int>(i);
  } else if (key == "FULLSCREEN") {
    if (upperValue == "TRUE" || upperValue == "ON") {
      Settings[Fullscreen] = 1;
      LogLine("\tSetting to Fullscreen");
    }
  } else if (key == "GFX ENGINE" || key == "GFXENGINE") {
    // Any of the three words names the driver; other values leave it unnamed.
    if (upperValue == "OPENGL" || upperValue == "DX9" || upperValue == "DX7") DriverNamed = true;
    if (upperValue == "DX9") {
      Settings[GfxEngine] = 1;
      LogLine("\tSDL Renderer Mode");
    } else if (upperValue == "DX7") {
      Settings[GfxEngine] = 2;
      LogLine("\tSoftware Mode");
    }
  } else if (key == "WIDTH") {
    Settings[Width] = AbsoluteInt(value);
  } else if (key == "HEIGHT") {
    Settings[Height] = AbsoluteInt(value);
  } else if (key == "ESS") {
    Settings[ESS] = 1;  // whatever the value: the line's presence is the switch
    LogLine("\tAssuming Emergency Slow System values.");
  } else if (key == "KEY") {
    // "index,code"; without "," both are the whole value.
    const int index = AbsoluteInt(media::FieldOf(value, ",", 1));
    const int code = AbsoluteInt(media::FieldOf(value, ",", 2));
    if (index >= 0 && index < 100) KeyBindings[static_cast<size_t>(index)] = code;
  } else if (key == "JOYPAD") {
    // "n,0" switches joypad n off, "n,1" on; files without the line keep
    // every pad on.
    const int n = AbsoluteInt(media::FieldOf(value, ",", 1));
    if (n >= 1 && n <= kMaxPlayers)
      Controls.SwitchedOn[static_cast<size_t>(n)] = AbsoluteInt(media::FieldOf(value, ",", 2)) != 0 ? 1 : 0;
  } else if (key == "THORNS PASSED") {
    seen.thornsPassed = true;
    Settings[ThornsPassed] = std::min(AbsoluteInt(value), kHintThorns);
  } else if (key == "MASTER") {
    ReadVolume(Master, "Master", value);
  } else if (key == "SOUND") {
    ReadVolume(Sound, "Sound", value);
  } else if (key == "MUSIC") {
    ReadVolume(Music, "Music", value);
  } else {
    return false;
  }
  return true;
}

// Lines a person or the writer may leave that are not settings.
bool IsDecoration(const media::Str& line) {
  const media::Str t = media::Trim(line);
  return t.empty() || t[0] == '[' || t[0] == ';';
}

// Without a named driver: a "Direct..." back end wins (the last listed),
// else the first "OpenAL..." or "Free..." one.
void ChooseDefaultAudioDriver() {
  bool chosen = false;
  for (size_t i = 0; i < AudioDriverList.size(); ++i) {
    const media::Str& n = AudioDriverList[i];
    const int index = static_cast<int>(i);
    if (StartsWithUpper(n, "OPENAL") && !chosen) Settings[AudioDriver] = index, chosen = true;
    if (StartsWithUpper(n, "FREE") && !chosen) Settings[AudioDriver] = index, chosen = true;
    if (StartsWithUpper(n, "DIRECT")) Settings[AudioDriver] = index, chosen = true;
  }
}

// The chosen name, or "" when the index lies outside the list (an empty
// list, or an index left by an older list).
media::Str ChosenAudioDriverName() {
  const int i = Settings[AudioDriver];
  if (i < 0 || i >= static_cast<int>(AudioDriverList.size())) return "";
  return AudioDriverList[static_cast<size_t>(i)];
}

void SelectAudioDriver() {
  LogLine("Setting Audio Driver");
  const media::Str name = ChosenAudioDriverName();
  bool selected = false;
  if (!name.empty() && media::AudioDriverExists(name)) {
    // OpenAL is only asked for when its library could be loaded.
    if (!StartsWithUpper(name, "OPENAL") || media::OpenALPresent())
      selected = media::SetAudioDriver(name) == 1;
  }
  if (!selected)
    LogLine("\tAudio driver \"" + name + "\" not available, using the default");
  LogLine("Set Audio Driver");
  LogLine("");
}
}  // namespace

void ResetSetup() { g_setup = SetupFile{}; }

void LoadSetup() {
  const media::UserFolders& folders = media::CurrentUserFolders();
  g_setup.folder = folders.inPlace ? media::CurrentDir() + "/" : folders.config;
  const media::Str path = g_setup.folder + kSetupFile;
  LinesSeen seen;
  if (media::PathType(path) != 0) {
    if (auto in = media::OpenReadFile(path)) {
      LogLine("\tReading Setup File");
      int ignored = 0;
      do {
        const media::Str line = in->ReadLine();
        if (!ReadLine(line, seen) && !IsDecoration(line)) ++ignored;
      } while (!in->Eof());
      in->Close();
      if (!seen.thornsPassed) Settings[ThornsPassed] = kHintThorns;
      if (ignored > 0)
        LogLine("\tIgnored " + std::to_string(ignored) + " unrecognised line(s) in Setup.ini");
    } else {
      LogLine("\tSetup.ini could not be read, using defaults");
    }
  }
  PushAudioLevels();
  ApplyJoypadSwitches();
  if (!seen.driverNamed) ChooseDefaultAudioDriver();
  SelectAudioDriver();
  LogLine("\tRequested Resolution : " + std::to_string(Settings[Width]) + "x" +
          std::to_string(Settings[Height]));
  LogLine("\tSetup Loaded");
  LogLine("");
}

void SaveSetup() {
  // The file goes back where it was read, whichever folder is current now;
  // before any LoadSetup, "Files/" is the parent of the game folder.
  const media::Str path =
      g_setup.folder.empty() ? media::Str("../") + kSetupFile : g_setup.folder + kSetupFile;
  auto out = media::OpenWriteFileSafely(path);
  if (!out) return;

  out->WriteLine("[Graphics]");
  if (Settings[Fullscreen] == 0) out->WriteLine("Fullscreen = False");
  if (Settings[Fullscreen] == 1) out->WriteLine("Fullscreen = True");
  static const char* const kEngines[3] = {"OpenGL", "DX9", "DX7"};
  // A driver the display set-up picked itself is not written: the next start
  // picks again (and a copy that knows no picking reads its default, OpenGL).
  if (Display.DriverPicked)
    out->WriteLine("; GFX Engine = OpenGL, DX9 or DX7 keeps a driver; without it one is picked");
  else if (Settings[GfxEngine] >= 0 && Settings[GfxEngine] <= 2)
    out->WriteLine(media::Str("GFX Engine = ") + kEngines[Settings[GfxEngine]]);
  out->WriteLine("Width=" + std::to_string(Settings[Width]));
  out->WriteLine("Height=" + std::to_string(Settings[Height]));
  if (Settings[ESS] == 1)
    out->WriteLine(
        "ESS=1 ; This is a slow system, and things must run a wee bit slower for it.  Awww..");
  out->WriteLine("");

  out->WriteLine("[Audio]");
  out->WriteLine("Master = " + std::to_string(Settings[Master]));
  out->WriteLine("Sound = " + std::to_string(Settings[Sound]));
  out->WriteLine("Music = " + std::to_string(Settings[Music]));
  // No name to write: leaving the line out lets the next start choose again.
  const media::Str chosen = ChosenAudioDriverName();
  if (!chosen.empty()) out->WriteLine("AudioDriver = " + chosen);
  for (const media::Str& name : AudioDriverList) out->WriteLine("; AudioDriver = " + name);
  out->WriteLine("");

  out->WriteLine("[Controls]");
  for (int i = 0; i < 100; ++i) {
    const int code = KeyBindings[static_cast<size_t>(i)];
    // A cleared binding that has a default is written as 0, which the
    // reader stores as it is; left out, the default would come back.
    if (code > 0 || DefaultKeyBinding(i) > 0)
      out->WriteLine("Key=" + std::to_string(i) + "," + std::to_string(code > 0 ? code : 0));
  }
  for (int n = 1; n <= kMaxPlayers; ++n)
    if (Controls.SwitchedOn[static_cast<size_t>(n)] == 0) out->WriteLine("Joypad=" + std::to_string(n) + ",0");
  out->WriteLine("");

  out->WriteLine("[Player]");
  out->WriteLine("Thorns Passed = " + std::to_string(Settings[ThornsPassed]));
  out->Close();
}

}  // namespace engine
