// Player names on the server: Latin-1 bytes on the wire and in this code,
// UTF-8 text in the database and in the operator's terminal, and the key in
// which two names are compared for likeness.
#pragma once
#include <string>

namespace server {

// The version of the NameKey folding below. Keys stored with names were made
// by one version; when this number rises, stored keys must be made again
// with the new folding before names are compared (version 1 folded case and
// blanks only; version 2 adds invisible and look-alike characters).
constexpr int kNameKeyVersion = 2;

// Latin-1 bytes <-> UTF-8. Utf8ToLatin1 fails on malformed input and on
// characters above U+00FF.
std::string Latin1ToUtf8(const std::string& latin1);
bool Utf8ToLatin1(const std::string& utf8, std::string& latin1);

// Control bytes: C0 (0x00-0x1F), DEL and C1 (0x80-0x9F). None of them is
// ever accepted in a name, and none reaches a log or a terminal raw.
bool IsControlByte(unsigned char c);
bool HasControlByte(const std::string& s);

// The form in which names are compared for likeness, so that no name can
// pass for another player's:
//   - control bytes and the soft hyphen (U+00AD, invisible) are dropped;
//   - the no-break space counts as a blank; runs of blanks are one blank,
//     and blanks at the ends do not count;
//   - letters are folded to lower case (ASCII and Latin-1), and accented
//     Latin-1 letters to their plain letter ("e" for "é", "ae" for "æ",
//     "ss" for "ß", "u" for the micro sign, "x" for "×");
//   - characters that look alike in the game's font are one: "i", "l", "1",
//     "|", "!", "¡" and "¦"; "o", "0", "°" and "º"; and the pairs "rn" and
//     "vv" read as "m" and "w".
// Two names with one key belong to one account. An empty key means the name
// shows nothing a player could read (only blanks or invisible characters).
std::string NameKey(const std::string& name);

// A Latin-1 text as UTF-8 for an operator's terminal: control bytes (which
// could move the cursor or change the terminal's state) and "\" are written
// as "\xHH" and "\\".
std::string TerminalText(const std::string& latin1);

}  // namespace server
