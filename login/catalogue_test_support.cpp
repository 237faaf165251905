/*
 * Builds a binary message catalogue in memory and puts it where the C library looks for it. The
 * file is a header, two tables of lengths and offsets, and the texts they point to. Installing
 * mounts the tmpfs before it creates the directory and writes the file, and stops at the first
 * step that fails.
 */
#include "catalogue_test_support.h"

#include <sys/mount.h>

#include <cstdint>

#include "testkit.h"

namespace login_test {

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string catalogue_file(const std::map<std::string, std::string>& texts)
{
    // Originals sorted (std::map), the header entry "" first: the library
    // searches the originals by bisection when there is no hash table.
    std::map<std::string, std::string> all = texts;
    all[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const uint32_t n = static_cast<uint32_t>(all.size());
    // The header is seven 32-bit words, 28 bytes, and a table entry is 8. With one text plus the
    // header entry, n is 2: originals at 28, translations at 44, strings at 60.
    const uint32_t originals_at = 28;
    const uint32_t translations_at = originals_at + 8 * n;
    uint32_t strings_at = translations_at + 8 * n;

    std::string head;
    put32(head, 0x950412de);
    put32(head, 0);
    put32(head, n);
    put32(head, originals_at);
    put32(head, translations_at);
    put32(head, 0);
    put32(head, strings_at);

    std::string originals;
    std::string translations;
    std::string strings;
    // Offsets count from the start of the file, and lengths leave out the closing zero byte. The
    // entry is written before its text is appended, as the offset is the present end of `strings`.
    auto add = [&](std::string& table, const std::string& text) {
        put32(table, static_cast<uint32_t>(text.size()));
        put32(table, strings_at + static_cast<uint32_t>(strings.size()));
        strings += text;
        strings.push_back('\0');
    };
    for (const auto& [original, translation] : all)
        add(originals, original);
    for (const auto& [original, translation] : all)
        add(translations, translation);
    return head + originals + translations + strings;
}

bool install_catalogue(const std::map<std::string, std::string>& texts)
{
    const std::string dir = "/usr/share/locale/C.UTF-8/LC_MESSAGES";
    return ::mount("catalogues", "/usr/share/locale", "tmpfs", 0, "mode=0755") == 0 && tk::make_dirs(dir) &&
           tk::write_file(dir + "/norvik.mo", catalogue_file(texts));
}

std::vector<std::string> catalogue_env()
{
    return {"TERM=vt100", "LANG=C.UTF-8"};
}

}  // namespace login_test
