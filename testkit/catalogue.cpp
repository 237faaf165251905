/*
 * Builds a binary gettext catalogue in memory and writes it with a single call. write_catalogue
 * adds the header entry, sorts the table and lays out the file header, two index tables and the
 * strings, with offsets counted from the start of the file. put32 writes numbers low byte first,
 * whatever the machine's own byte order.
 */
#include "catalogue.h"

#include <algorithm>
#include <cstdint>

#include "files.h"

namespace tk {

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

bool write_catalogue(const std::string& path, std::vector<CatalogueEntry> entries)
{
    entries.push_back({"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n"});
    // The lookup searches the originals by bisection: they must be sorted.
    std::vector<std::pair<std::string, std::string>> table;
    // A plural entry is stored under both forms with a zero between them, and the length written
    // below covers both.
    for (const auto& e : entries)
        table.emplace_back(e.plural.empty() ? e.msgid : e.msgid + '\0' + e.plural, e.msgstr);
    std::sort(table.begin(), table.end());

    // Header (28 bytes), the two tables of (length, offset), no hash table,
    // then the strings, each with its terminating zero.
    const uint32_t n = static_cast<uint32_t>(table.size());
    // An index row takes 8 bytes: with 3 rows the originals start at 28, the translations at 52
    // and the strings at 76.
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    std::string head, strings;
    put32(head, 0x950412de);
    put32(head, 0);
    put32(head, n);
    put32(head, originals);
    put32(head, translations);
    put32(head, 0);
    put32(head, at);
    std::string index_originals, index_translations;
    for (const auto& [msgid, msgstr] : table) {
        // The length leaves out the terminating zero, but the next offset counts it because it is
        // already in `strings`.
        put32(index_originals, static_cast<uint32_t>(msgid.size()));
        put32(index_originals, at + static_cast<uint32_t>(strings.size()));
        strings += msgid;
        strings.push_back('\0');
    }
    for (const auto& [msgid, msgstr] : table) {
        put32(index_translations, static_cast<uint32_t>(msgstr.size()));
        put32(index_translations, at + static_cast<uint32_t>(strings.size()));
        strings += msgstr;
        strings.push_back('\0');
    }
    return make_dirs(path.substr(0, path.rfind('/'))) &&
           write_file(path, head + index_originals + index_translations + strings);
}

}  // namespace tk
