// The login-accounting record of the line: a LOGIN_PROCESS entry for this
// process in utmp, appended to wtmp, which the login program later finds
// and replaces.
#pragma once

#include <optional>
#include <string>

namespace termline {

// Writes the entry; every failure is ignored. A reader's lock on utmp or
// wtmp delays it a moment, never keeps it out: a warning in the system log.
void record_login_line(const std::string& line, const std::optional<std::string>& login_host);

}  // namespace termline
