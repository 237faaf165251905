// The utmp and wtmp writers on plain files: which entry a record replaces,
// where a new one goes, and that a reader's lock delays a record only
// briefly and never keeps it out.
#include "common/utmp_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

// A directory of its own for the test's files, removed at the end.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/utmp-file-test.XXXXXX";
        if (::mkdtemp(name) != nullptr)
            path_ = name;
    }
    ~TempDir()
    {
        if (!path_.empty())
            (void)!::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool valid() const { return !path_.empty(); }

private:
    std::string path_;
};

struct utmp record(short type, const std::string& id, const std::string& user = "", const std::string& line = "tty9")
{
    return tk::make_utmp(type, 100, line, id, user);
}

bool same(const struct utmp& a, const struct utmp& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Entries of every kind the database holds, some sharing an id.
std::vector<struct utmp> database()
{
    return {
        record(BOOT_TIME, ""),
        record(USER_PROCESS, "1", "ann"),
        record(DEAD_PROCESS, "S1"),
        record(USER_PROCESS, "S1", "bob"),  // same id again: the first one is taken
        record(EMPTY, "x"),
        record(LOGIN_PROCESS, "AMA0", "LOGIN"),
        record(RUN_LVL, "~"),
        record(USER_PROCESS, "", "fay", "ttyS3"),
    };
}

TEST(UtmpFile, RecordReplacesTheEntryItMatchesOrGoesAtTheEnd)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string path = dir.file("utmp");
    struct Case {
        const char* what;
        struct utmp put;
        int replaced;  // index into database(), -1: appended
    } cases[] = {
        {"process entry by id", record(LOGIN_PROCESS, "1", "LOGIN"), 1},
        {"first of two entries with the id", record(USER_PROCESS, "S1", "carol"), 2},
        {"a dead record takes the line's entry", record(DEAD_PROCESS, "AMA0"), 5},
        {"id compared over its four bytes", record(USER_PROCESS, "AMA", "dan"), -1},
        {"an entry that is no process entry is never taken", record(DEAD_PROCESS, "x"), -1},
        {"time change by type", record(BOOT_TIME, "zz"), 0},
        {"time change by type only, not by id", record(RUN_LVL, "1"), 6},
        {"time change of a type not present", record(NEW_TIME, ""), -1},
        {"unknown id", record(USER_PROCESS, "7", "eve"), -1},
        {"an entry without an id, by line", record(LOGIN_PROCESS, "S3", "LOGIN", "ttyS3"), 7},
        {"without an id, a process entry by line", record(LOGIN_PROCESS, "", "LOGIN", "ttyS3"), 7},
        {"without an id, the first process entry of the line", record(DEAD_PROCESS, "", "", "tty9"), 1},
        {"without an id, an unknown line", record(LOGIN_PROCESS, "", "LOGIN", "ttyS4"), -1},
        {"a record that is no process entry replaces nothing", record(ACCOUNTING, "1"), -1},
        {"nor does an empty one", record(EMPTY, "x"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = database();
        ASSERT_TRUE(tk::write_utmp_file(path, before));
        const auto r = utmp_file::put_entry(path.c_str(), c.put);
        EXPECT_TRUE(r.written);
        EXPECT_FALSE(r.lock_missed);

        auto expected = before;
        if (c.replaced >= 0)
            expected[static_cast<size_t>(c.replaced)] = c.put;
        else
            expected.push_back(c.put);
        const auto after = tk::read_utmp_file(path);
        ASSERT_EQ(after.size(), expected.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(same(after[i], expected[i])) << "entry " << i;
    }
}

// A writer that failed half-way leaves a torn record at the end: the next
// record goes where it began, so every record stays on its 384-byte place.
TEST(UtmpFile, TornRecordAtTheEndIsOverwritten)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string path = dir.file("file");
    const struct utmp first = record(USER_PROCESS, "1", "ann");
    const struct utmp next = record(USER_PROCESS, "2", "bob");
    using Writer = utmp_file::result (*)(const char*, const struct utmp&);
    for (Writer write : {Writer{utmp_file::put_entry}, Writer{utmp_file::append_entry}}) {
        ASSERT_TRUE(tk::write_utmp_file(path, {first}));
        ASSERT_TRUE(tk::append_file(path, std::string(100, 'z')));
        EXPECT_TRUE(write(path.c_str(), next).written);
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 2 * 384);
        const auto after = tk::read_utmp_file(path);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_TRUE(same(after[0], first));
        EXPECT_TRUE(same(after[1], next));
    }
}

TEST(UtmpFile, HistoryGetsEveryRecordAtItsEnd)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string path = dir.file("wtmp");
    const auto before = database();
    ASSERT_TRUE(tk::write_utmp_file(path, before));
    const struct utmp again = record(USER_PROCESS, "1", "ann");  // matches an entry: appended all the same
    const auto r = utmp_file::append_entry(path.c_str(), again);
    EXPECT_TRUE(r.written);
    EXPECT_FALSE(r.lock_missed);
    const auto after = tk::read_utmp_file(path);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(same(after.back(), again));
    EXPECT_TRUE(same(after[1], before[1]));
}

TEST(UtmpFile, MissingFileIsNotCreated)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string path = dir.file("absent");
    const struct utmp u = record(USER_PROCESS, "1", "ann");
    EXPECT_FALSE(utmp_file::put_entry(path.c_str(), u).written);
    EXPECT_FALSE(utmp_file::append_entry(path.c_str(), u).written);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

// Another process holds a read lock on the file (all it needs is read
// access): the record is written all the same, after a short wait, and the
// result says the lock was not had.
TEST(UtmpFile, ReadersLockDelaysTheRecordBrieflyAndNeverKeepsItOut)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string path = dir.file("locked");
    const struct utmp u = record(USER_PROCESS, "1", "ann");
    using Writer = utmp_file::result (*)(const char*, const struct utmp&);
    for (Writer write : {Writer{utmp_file::put_entry}, Writer{utmp_file::append_entry}}) {
        ASSERT_TRUE(tk::write_utmp_file(path, {record(LOGIN_PROCESS, "1", "LOGIN")}));
        auto holder = tk::hold_read_locks({path});
        ASSERT_TRUE(holder);
        const auto start = std::chrono::steady_clock::now();
        const auto r = write(path.c_str(), u);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(r.written);
        EXPECT_TRUE(r.lock_missed);
        EXPECT_LT(waited, std::chrono::seconds(1));
        const auto after = tk::read_utmp_file(path);
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(same(after.back(), u));
    }
}

}  // namespace
