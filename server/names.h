// Player names on the server: Latin-1 bytes on the wire and in this code,
// UTF-8 text in the database and in the operator's terminal, and the key in
// which two names are compared for likeness.
#pragma once
#include <string>

namespace server {

// Latin-1 bytes <-> UTF-8. Utf8ToLatin1 fails on malformed input and on
// characters above U+00FF.
std::string Latin1ToUtf8(const std::string& latin1);
bool Utf8ToLatin1(const std::string& utf8, std::string& latin1);

// The form in which names are compared for likeness: letters folded to lower
// case (ASCII and Latin-1), runs of blanks as one, no blanks at the ends. Two
// names with one key belong to one account.
std::string NameKey(const std::string& name);

// The version of NameKey's rule. A store records the version its name keys
// were computed with and computes them again at start when it is older.
constexpr int kNameKeyVersion = 1;

}  // namespace server
