// What the game and the score server must agree on, byte for byte: the week
// number that names the data folder and every online request, the title
// words, the tagline that keys the score file, and the characters that never
// reach a request path or a stored name. The server includes this header and
// nothing else of the game's, so none of it may change once released.
#pragma once
#include <string>

namespace scores {

constexpr int WeekNumber = 269;
constexpr const char* GameWord = "Dudiz";       // first word of the title
constexpr const char* GameTitle = "Thornwick";  // the title

// The game's tagline, one of the three inputs of DefaultKey. Exactly 48
// characters; files and the score server were keyed with it, so it is fixed.
constexpr const char* Tagline = "Hold on, let go, and never touch a single thorn.";
constexpr int TaglineLength = 48;
static_assert(std::char_traits<char>::length(Tagline) == TaglineLength,
              "the tagline is part of the score-file key and must keep 48 characters");

// Characters replaced by "_" in online names and passwords (the client) and
// refused in names (the server): they would break a request path or a
// record text.
constexpr const char* SanitisedChars = "*\"'-+&?{}[]~#\\/:;";

// The longest user name the server accepts, which is also the longest name
// a record is shown and kept under; and the longest password it accepts.
constexpr int MaxNameLength = 24;
constexpr int MaxPasswordLength = 128;

}  // namespace scores
