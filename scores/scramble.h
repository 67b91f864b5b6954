// Scrambling: the keyed, checksummed text transform that guards every line of
// the score file and every online request token. Both the game and the score
// server depend on it byte for byte, so nothing here may change once released.
#pragma once
#include <string>

#include "scores/wire.h"

namespace scores {

// Key of the credentials line and of the credentials inside online tokens.
constexpr const char* GameCode = "7QM26BT1";

// Built once by BuildDefaultKey(); used whenever a key argument is empty.
extern std::string DefaultKey;

// Builds DefaultKey from the title, the tagline and the week number.
void BuildDefaultKey();

// Checksum of a text: sum of code x position x 3, modulo 4096.
int Checksum(const std::string& s);

// Text -> upper-case hexadecimal digits, 2 x (length + 12) of them. An empty
// key selects DefaultKey. An empty text gives an empty text.
std::string Scramble(const std::string& text, const std::string& key);

// The text that was scrambled, or "XXX" when a checksum fails or the text is
// too short to hold one character and both checksums.
std::string Unscramble(const std::string& text, const std::string& key);

// "A"-"F" count 10-15, "0"-"9" their value, anything else (lower case too) 0.
int HexToInt(const std::string& text);

}  // namespace scores
