// Reading the score server's replies. The walks split each text once, so a
// reply of a mebibyte with a hundred thousand fields costs one pass, and
// they stop at the lines and fields they keep.
#include "scores/online_reply.h"

#include <climits>

#include "media/base/mstring.h"

namespace scores {

using media::Str;

std::vector<Str> SplitFields(const Str& text_in, char separator, size_t max_fields) {
  std::vector<Str> fields;
  if (max_fields == 0) return fields;
  const Str text = media::Trim(text_in);
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end == Str::npos ? Str::npos : end - start));
    if (end == Str::npos || fields.size() == max_fields) return fields;
    start = end + 1;
  }
}

bool LoginSucceeded(const Str& reply) {
  return reply.compare(0, 16, "Password Correct") == 0 || reply.compare(0, 8, "Welcome!") == 0;
}

std::vector<Str> MotdLines(const Str& reply) {
  std::vector<Str> lines;
  const std::vector<Str> parts = SplitFields(reply, '|', 2);
  if (parts.size() < 2) return lines;
  // The walk ends at the first empty line.
  for (const Str& line : SplitFields(parts[1], '\n', MaxMotdLines)) {
    if (line.empty()) break;
    lines.push_back(media::Trim(line));
  }
  return lines;
}

namespace {

// |v| of a 32-bit field; the one value without a positive partner saturates.
int32_t Magnitude(const Str& field) {
  const int32_t v = media::ToInt(field);
  if (v == INT32_MIN) return INT32_MAX;
  return v < 0 ? -v : v;
}

// Field n (from 1) of fields, or "" past the last one (which reads as 0).
const Str& FieldAt(const std::vector<Str>& fields, size_t n) {
  static const Str none;
  return n <= fields.size() ? fields[n - 1] : none;
}

}  // namespace

TableReply ParseTableReply(const Str& reply) {
  TableReply table;
  table.blank = media::Trim(reply).empty();
  if (media::Upper(reply).find("<HEAD>") != Str::npos) {
    table.page = true;
    return table;
  }
  const std::vector<Str> lines = SplitFields(reply, '\n', 2 * MaxTableEntries);
  for (size_t k = 0; 2 * k < lines.size(); ++k) {
    const Str& head = lines[2 * k];
    if (head.find('|') == Str::npos) continue;
    const std::vector<Str> f = SplitFields(head, '|', 8);
    const std::vector<Str> best =
        2 * k + 1 < lines.size() ? SplitFields(lines[2 * k + 1], '|', 30) : std::vector<Str>{};
    auto r = std::make_shared<Scores>();
    r->Score = media::ToLong(FieldAt(f, 1));
    r->Name = media::Trim(FieldAt(f, 2));
    r->Badges = Magnitude(FieldAt(f, 3));
    r->Timestamp = media::ToLong(FieldAt(f, 4));
    r->Level = Magnitude(FieldAt(f, 5));
    r->GameMode = ~Magnitude(FieldAt(f, 6));
    r->GameFlags = Magnitude(FieldAt(f, 7));
    r->Quit = Magnitude(FieldAt(f, 8));
    for (size_t i = 1; i <= 30; ++i) r->Best[i] = Magnitude(FieldAt(best, i));
    table.records.push_back(std::move(r));
    table.entries += 1;
  }
  return table;
}

bool WouldPlace(const TableReply& table, const Scores& candidate) {
  if (table.page) return true;
  if (table.blank) return false;
  if (table.entries < MaxTableEntries) return true;
  for (const auto& r : table.records)
    if (candidate.Score >= r->Score) return true;
  return false;
}

}  // namespace scores
