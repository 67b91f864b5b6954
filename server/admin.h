// "thornwick_server admin ...": the operator's commands on the score
// database. They work on the database file beside a running server, which
// notices the change within a fraction of a second and serves the new tables.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "server/config.h"

namespace server {

// args: the words after "admin" (options already taken out). Names on the
// command line and in the output are UTF-8. A new password, when not given,
// is read as one line from in. Returns the exit status.
int RunAdmin(const Config& cfg, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

extern const char* const kAdminUsage;

}  // namespace server
