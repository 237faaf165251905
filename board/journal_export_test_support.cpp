/*
 * Walks the export text with one cursor, gathering fields into a current entry that moves into the
 * result at an empty line or at the end of the data.
 */
#include "journal_export_test_support.h"

#include <cstdint>

namespace board {

std::vector<JournalEntry> parse_journal_export(const std::string& data)
{
    std::vector<JournalEntry> entries;
    JournalEntry current;
    size_t at = 0;
    while (at < data.size()) {
        size_t end = data.find('\n', at);
        // An unfinished last line is dropped; fields gathered before it still form an entry after
        // the loop.
        if (end == std::string::npos)
            break;
        std::string line = data.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            if (!current.fields.empty())
                entries.push_back(std::move(current));
            current = JournalEntry();
            continue;
        }
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            current.fields[line.substr(0, equals)] = line.substr(equals + 1);
            continue;
        }
        // A binary field: the name alone, then its length and bytes.
        if (at + 8 > data.size())
            break;
        uint64_t length = 0;
        // The lowest byte comes first, so the loop starts at the highest: bytes 5, 1 and six zeros
        // give 1 * 256 + 5 = 261.
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
        at += 8;
        // Subtracting keeps a huge length from wrapping the sum.
        if (length > data.size() - at)
            break;
        current.fields[line] = data.substr(at, static_cast<size_t>(length));
        at += static_cast<size_t>(length) + 1;
    }
    if (!current.fields.empty())
        entries.push_back(std::move(current));
    return entries;
}

}  // namespace board
