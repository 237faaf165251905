// Writing a binary message catalogue (.mo) from a table, for tests that need
// a catalogue the shipped translations do not give: a damaged one, or one
// for a text domain of their own.
#pragma once

#include <string>
#include <vector>

namespace tk {

struct CatalogueEntry {
    std::string msgid;
    std::string msgstr;
    // A plural entry: msgid is the singular, plural the plural form, and
    // msgstr holds the translated forms joined by '\0'.
    std::string plural = {};
};

// Writes the entries, with a header that declares UTF-8 and the plural rule
// of English and German (one form for 1, another for every other count).
bool write_catalogue(const std::string& path, std::vector<CatalogueEntry> entries);

}  // namespace tk
