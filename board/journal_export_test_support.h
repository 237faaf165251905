// Entries of the systemd journal in its export format (journalctl -o
// export): fields "NAME=value" a line, entries separated by an empty line;
// a value that is not plain text follows its name on a line of its own as
// a little-endian 64-bit length and the bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace board {

struct JournalEntry {
    std::map<std::string, std::string> fields;

    // The field's value, or "" when the entry has none.
    std::string operator[](const std::string& name) const
    {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }
};

// Parses an export stream; a damaged tail ends the list.
std::vector<JournalEntry> parse_journal_export(const std::string& data);

}  // namespace board
