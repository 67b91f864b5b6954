// libFuzzer target: the online tab's readers of the score server's replies.
// The login verdict and message of the day, and a fetched table, must take
// any bytes and keep their bounds; the field splitter must agree with
// FieldOf wherever FieldOf gives a real field.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/base/mstring.h"
#include "scores/online_reply.h"

namespace {

void CheckSplitAgainstFieldOf(const std::string& text, char separator) {
  const std::string sep(1, separator);
  const auto fields = scores::SplitFields(text, separator, 24);
  if (fields.empty() || fields.size() > 24) abort();
  for (size_t n = 1; n <= fields.size(); ++n)
    if (fields[n - 1] != media::FieldOf(text, sep, static_cast<int>(n))) abort();
  const bool lone = media::Trim(text).find(separator) == std::string::npos;
  if (fields.size() < 24 && !lone && media::FieldOf(text, sep, static_cast<int>(fields.size()) + 1) != "-+-")
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);

  scores::LoginSucceeded(reply);
  const auto motd = scores::MotdLines(reply);
  if (motd.size() > static_cast<size_t>(scores::MaxMotdLines)) abort();
  for (const std::string& line : motd)
    if (line != media::Trim(line)) abort();

  const scores::TableReply table = scores::ParseTableReply(reply);
  if (table.entries < 0 || table.entries > scores::MaxTableEntries) abort();
  if (table.records.size() != static_cast<size_t>(table.entries)) abort();
  if (table.page && table.entries != 0) abort();
  for (const auto& r : table.records) {
    if (r->GameMode >= 0 || r->Level < 0 || r->GameFlags < 0 || r->Badges < 0 || r->Quit < 0) abort();
    if (r->Name.size() > size) abort();
    for (size_t i = 1; i <= 30; ++i)
      if (r->Best[i] < 0) abort();
  }
  scores::Scores mine;
  mine.Score = size;
  scores::WouldPlace(table, mine);

  // FieldOf walks every field before the one asked for: small texts only.
  if (size <= 512) {
    CheckSplitAgainstFieldOf(reply, '|');
    CheckSplitAgainstFieldOf(reply, '\n');
  }
  return 0;
}
