// Reading the score server's replies: whether a login succeeded and its
// message of the day, and a fetched table's records. Everything here takes
// any bytes; the work is linear in the reply's length.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "scores/scores.h"

namespace scores {

constexpr int MaxMotdLines = 19;    // lines of the message of the day kept
constexpr int MaxTableEntries = 30;  // records read from one fetched table

// The first max_fields fields of the trimmed text split at separator (fewer
// when the text has fewer). Field n is what FieldOf(text, separator, n)
// gives, except that a text without any separator has one field only
// (FieldOf would give it again as field 2).
std::vector<std::string> SplitFields(const std::string& text, char separator, size_t max_fields);

// A login reply body that starts with "Password Correct" or "Welcome!".
bool LoginSucceeded(const std::string& reply);

// The message of the day of a successful login reply: its second "|" field,
// split at line feeds, up to the first empty line, at most MaxMotdLines
// lines, each trimmed. A reply without "|" has none.
std::vector<std::string> MotdLines(const std::string& reply);

// A fetched table: either the server's web page for a table that does not
// exist yet ("<HEAD>" in any case), or up to 30 entries of two lines each,
// the record's eight "|" fields and its thirty statistics. An entry whose
// first line has no "|" is skipped; what parses is kept.
struct TableReply {
  bool page = false;
  bool blank = false;  // nothing but blanks came back (no server, or no answer)
  int entries = 0;  // entries read (records below)
  std::vector<std::shared_ptr<Scores>> records;  // GameMode stored as ~mode
};
TableReply ParseTableReply(const std::string& reply);

// The local record would place in the fetched table: the table is a page or
// has room (fewer than 30 entries), or one of its records scores no more
// (each record read is compared). A blank reply places nothing: the server
// was not reached, and an upload would only wait for it again.
bool WouldPlace(const TableReply& table, const Scores& candidate);

}  // namespace scores
