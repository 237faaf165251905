// The sample definitions file must set only keys the login program reads,
// with values it takes as meant: a misspelt key is reported at every login,
// a trailing comment becomes part of its value, and a yes/no value other
// than "yes" or "no" silently reads as no. Every key the program reads is
// documented in the sample and in its manual page.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <strings.h>

#include "testkit.h"

namespace {

enum class Kind { yes_no, count, byte, number, text };

const std::map<std::string, Kind> kKeysLoginReads = {
    {"DEFAULT_HOME", Kind::yes_no},  {"ENV_PATH", Kind::text},          {"ENV_SUPATH", Kind::text},
    {"ERASECHAR", Kind::byte},       {"FAILLOG_ENAB", Kind::yes_no},    {"FAKE_SHELL", Kind::text},
    {"FTMP_FILE", Kind::text},       {"HUSHLOGIN_FILE", Kind::text},    {"KILLCHAR", Kind::byte},
    {"LOGIN_RETRIES", Kind::count},  {"LOGIN_TIMEOUT", Kind::count},    {"LOG_OK_LOGINS", Kind::yes_no},
    {"LOG_UNKFAIL_ENAB", Kind::yes_no}, {"TTYGROUP", Kind::text},       {"TTYPERM", Kind::number},
    {"TTYTYPE_FILE", Kind::text},
};

// A number as the program converts it: the whole text, base from its prefix,
// within a signed 32-bit value.
bool as_number(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && out >= INT_MIN && out <= INT_MAX;
}

std::string problem_with(Kind kind, const std::string& value)
{
    long n = 0;
    switch (kind) {
    case Kind::yes_no:
        return strcasecmp(value.c_str(), "yes") == 0 || strcasecmp(value.c_str(), "no") == 0 ? "" : "not yes or no";
    case Kind::count:
        return as_number(value, n) && n >= 0 ? "" : "not a number of at least 0";
    case Kind::byte:
        return as_number(value, n) && n >= 0 && n <= 255 ? "" : "not a number from 0 to 255";
    case Kind::number:
        return as_number(value, n) ? "" : "not a number";
    case Kind::text:
        return value.empty() ? "empty" : "";
    }
    return "";
}

struct Setting {
    int line;
    std::string key;
    std::string value;
};

// The lines that set something, split the way the definitions file is read.
std::vector<Setting> settings_of(const std::string& text)
{
    std::vector<Setting> settings;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        line.erase(line.find_last_not_of(" \t\r\v\f") + 1);
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t key_end = line.find_first_of(" \t", start);
        if (key_end == std::string::npos)
            continue;
        size_t value_start = line.find_first_not_of(" \t\"", key_end);
        std::string value = value_start == std::string::npos ? "" : line.substr(value_start);
        value = value.substr(0, value.find('"'));
        settings.push_back({number, line.substr(start, key_end - start), value});
    }
    return settings;
}

TEST(LoginDefsSample, SetsOnlyKeysLoginReadsWithValuesOfTheirKind)
{
    auto sample = tk::read_file(DIST_SOURCE_DIR "/login.defs");
    ASSERT_TRUE(sample);
    auto settings = settings_of(*sample);
    ASSERT_FALSE(settings.empty());
    for (const auto& s : settings) {
        SCOPED_TRACE("line " + std::to_string(s.line) + ": " + s.key + " " + s.value);
        auto known = kKeysLoginReads.find(s.key);
        if (known == kKeysLoginReads.end()) {
            ADD_FAILURE() << "not a key the login program reads";
            continue;
        }
        EXPECT_EQ(s.value.find('#'), std::string::npos) << "a comment after a value is part of the value";
        EXPECT_EQ(problem_with(known->second, s.value), "");
    }
}

TEST(LoginDefsSample, DocumentsEveryKeyLoginReadsHereAndInTheManualPage)
{
    auto sample = tk::read_file(DIST_SOURCE_DIR "/login.defs");
    auto page = tk::read_file(MAN_SOURCE_DIR "/login.defs.5");
    ASSERT_TRUE(sample && page);
    for (const auto& [key, kind] : kKeysLoginReads) {
        SCOPED_TRACE(key);
        bool in_sample = sample->find("\n" + key + " ") != std::string::npos ||
                         sample->find("\n#" + key + " ") != std::string::npos;
        EXPECT_TRUE(in_sample) << "neither set nor shown as a comment in the sample";
        EXPECT_NE(page->find(".BR " + key + " "), std::string::npos) << "no entry in login.defs(5)";
    }
}

}  // namespace
