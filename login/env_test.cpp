// The environment rules: scrubbing, add-or-replace, growth and the
// command-line assignments.
#include "env.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "login_test_support.h"
#include "testkit.h"

namespace {

// The strings are copied, so a result stays valid after the array is changed, moved or freed. A
// null `list` gives an empty result, the same as an array holding only its end marker.
std::vector<std::string> entries(char** list)
{
    std::vector<std::string> out;
    for (char** e = list; e != nullptr && *e != nullptr; ++e)
        out.emplace_back(*e);
    return out;
}

std::vector<std::string> session()
{
    return entries(session_env_entries());
}

using Strings = std::vector<std::string>;

// Points `environ` at a writable copy of `list` for one test.
class FakeEnviron {
public:
    // `text_` has to be complete before the pointers are taken: `ptrs_` points into its strings,
    // and adding to `text_` later could move them. The array ends with a null pointer because the
    // scrubbing walks it up to there and shifts pointers inside it, which leaves the strings
    // themselves alone.
    explicit FakeEnviron(const Strings& list) : text_(list)
    {
        for (auto& s : text_)
            ptrs_.push_back(s.data());
        ptrs_.push_back(nullptr);
        saved_ = environ;
        environ = ptrs_.data();
    }
    ~FakeEnviron() { environ = saved_; }

private:
    Strings text_;
    std::vector<char*> ptrs_;
    char** saved_;
};

TEST(ScrubInheritedEnv, RemovesSteeringEntriesAndKeepsOrder)
{
    // The near misses matter as much as the hits: "LDX" does not begin with "LD_", and "ENVY" does
    // not match "ENV=". LC_ALL and LANGUAGE each appear twice, once with a "/" and once without,
    // so the value decides and not the name alone.
    FakeEnviron env({"LD_PRELOAD=/tmp/x.so", "TERM=vt100", "LD_LIBRARY_PATH=/tmp", "IFS=x", "PATH=/tmp",
                     "HOME=/tmp", "SHELL=/tmp/sh", "MAIL=/tmp/m", "ENV=/tmp/e", "BASH_ENV=/tmp/b",
                     "LANG=de_DE.UTF-8", "LC_ALL=/tmp/x", "LC_ALL=C", "LANGUAGE=../../tmp", "NLSPATH=/tmp/%N",
                     "_RLD_=1", "KRB_CONF=/tmp/k", "LIBPATH=/tmp", "SHLIB_PATH=/tmp", "LDX=kept", "ENVY=kept",
                     "TZ=UTC", "LANGUAGE=de"});
    scrub_inherited_env();
    EXPECT_EQ(entries(environ),
              (Strings{"TERM=vt100", "LANG=de_DE.UTF-8", "LC_ALL=C", "LDX=kept", "ENVY=kept", "TZ=UTC", "LANGUAGE=de"}));
}

TEST(ScrubInheritedEnv, AdjacentRemovalsAndEmptyEnvironment)
{
    {
        // Runs of dropped entries at both ends check the compaction: "A=1" moves from slot 3 to
        // slot 0 and the null pointer goes to slot 1.
        FakeEnviron env({"LD_A=1", "LD_B=2", "PATH=/x", "A=1", "LC_X=/y", "LC_Y=/z"});
        scrub_inherited_env();
        EXPECT_EQ(entries(environ), Strings{"A=1"});
    }
    {
        FakeEnviron env({});
        scrub_inherited_env();
        EXPECT_EQ(entries(environ), Strings{});
    }
}

TEST(SessionEnv, AddOrReplaceByExactName)
{
    init_session_env();
    addenv("TERM", "vt100");
    addenv("FOOBAR", "1");
    addenv("TERM=xterm", nullptr);
    // FOO is added after FOOBAR on purpose: the first three characters agree, but the next one in
    // the stored entry is "B" and not "=", so this must append and not replace.
    addenv("FOO", "2");
    addenv("no equals sign", nullptr);
    addenv("EMPTY", "");
    // The name ends at the first "=", so this entry is named A and its value is "b=c".
    addenv("A=b=c", nullptr);
    EXPECT_EQ(session(), (Strings{"TERM=xterm", "FOOBAR=1", "FOO=2", "EMPTY=", "A=b=c"}));
    EXPECT_EQ(session_env_size(), 5u);
    // A replacement keeps its slot, so A stays the last entry and the size stays 5.
    addenv("A", "x=y");
    EXPECT_EQ(session().back(), "A=x=y");
    EXPECT_EQ(session_env_size(), 5u);
}

TEST(SessionEnv, GrowsWhileItIsTheProcessEnvironment)
{
    // Saved so that `environ` can be put back before the expectations run; a failing one then
    // reports under the real environment.
    char** saved = environ;
    init_session_env();
    use_session_env();
    for (int i = 1; i <= 40; ++i)
        addenv(("V" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    // The process environment follows the array as it moves.
    const bool follows = environ == session_env_entries();
    // getenv() returns pointers into entries the session environment owns, so both results stay
    // readable after `environ` is restored.
    const char* last = std::getenv("V40");
    const char* first = std::getenv("V1");
    const auto all = session();
    environ = saved;

    EXPECT_TRUE(follows);
    EXPECT_STREQ(last, "40");
    EXPECT_STREQ(first, "1");
    ASSERT_EQ(all.size(), 40u);
    // V16 fills the last of the first 16 slots, which leaves no room for the null pointer, so the
    // array grows to 32 slots before the end is written. V32 does the same on the way to 48. These
    // two entries sit right at the edges of those moves.
    EXPECT_EQ(all[15], "V16=16");
    EXPECT_EQ(all[31], "V32=32");
    EXPECT_EQ(session_env_entries()[40], nullptr);
}

TEST(SessionEnv, CommandLineAssignments)
{
    struct Case {
        Strings args;
        Strings env;
        std::string printed;
    } cases[] = {
        {{"a", "b=c", "d"}, {"L1=a", "b=c", "L2=d"}, ""},
        {{"HOME=/tmp", "LD_DEBUG=all", "LANG=C", "PATH=/x"},
         {"LANG=C"},
         "You may not change $HOME\nYou may not change $LD_DEBUG\nYou may not change $PATH\n"},
        // Locale names that could point the catalogue of a root process
        // at other files are refused the same way.
        {{"LANG=../../tmp/x", "LC_MESSAGES=/tmp/m", "LANGUAGE=de/../../x", "LC_ALL=de_DE", "LANGUAGE=de:fr"},
         {"LC_ALL=de_DE", "LANGUAGE=de:fr"},
         "You may not change $LANG\nYou may not change $LC_MESSAGES\nYou may not change $LANGUAGE\n"},
        // So are the names the C library keeps from set-user-ID programs.
        {{"TZDIR=/tmp", "HOSTALIASES=/etc/shadow", "MALLOC_ARENA_MAX=1", "TMPDIRS=ok"},
         {"TMPDIRS=ok"},
         "You may not change $TZDIR\nYou may not change $HOSTALIASES\nYou may not change $MALLOC_ARENA_MAX\n"},
        {{std::string(1023, 'x'), std::string(1024, 'y'), "Z=" + std::string(1030, 'z')},
         {"L1=" + std::string(1023, 'x')},
         ""},
        {{"TERM=a", "TERM=b"}, {"TERM=b"}, ""},
    };
    // Each case starts from an empty session environment, and the numbering of L1, L2 starts again
    // with each set_env() call. The length case sits on the limit: 1023 characters are taken,
    // while 1024 and the 1032 of the "Z=" argument are skipped without a message.
    for (const auto& c : cases) {
        init_session_env();
        // set_env() takes pointers to writable characters, so the arguments are copied out of the
        // constant case.
        std::vector<std::string> storage = c.args;
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back(s.data());
        login_test::CaptureFd out(1);
        set_env(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(out.text(), c.printed) << c.args.front();
        EXPECT_EQ(session(), c.env) << c.args.front();
    }
}

}  // namespace
