/*
 * Checks how a login record is found, built and stored, by comparing real utmp structures and
 * files with expected contents. Each test requires root and does its work in a sandbox callback,
 * because it writes system paths such as /run/utmp. Looking up the caller's entry depends on its
 * pid and terminal, so those tests run the lookup in a forked child that reports through its exit
 * code. The storing tests pass what prepare_utmp returns to setutmp, then read back both the
 * current database and the wtmp history.
 */
#include "utmp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include "forked_call_test_support.h"
#include "testkit.h"

namespace {

// Name lookups answered from /etc/hosts only, so no test waits for DNS.
void use_local_host_lookups()
{
    // Replaces the whole file, so the account databases have to be listed along with hosts.
    ASSERT_TRUE(tk::write_file("/etc/nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files\n"));
    // PrepareUtmp expects these exact address bytes for gate.example, so the two must change
    // together.
    ASSERT_TRUE(tk::write_file("/etc/hosts", "127.0.0.1 localhost\n192.0.2.10 gate.example\n"));
}

TEST(FindOwnUtmpEntry, MatchesOnlyThisProcessOnItsTerminal)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        const std::string line = pty.line_name();  // "pts/0"
        // O_NOCTTY keeps the test process from acquiring the pty as its own controlling terminal.
        tk::Fd tty(::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(tty.valid());

        // Each case fills utmp with entries for the child (pid 0 stands for
        // the child's own pid) and names the entry expected back, if any.
        struct Case {
            const char* what;
            std::vector<struct utmp> entries;
            // Index into entries; nullopt means the lookup must return null.
            std::optional<size_t> expected;
        };
        auto own = [](short type, const std::string& l, const std::string& id, const std::string& user) {
            return tk::make_utmp(type, 0, l, id, user);
        };
        // In the "first usable entry wins" case, index 0 is dead, 1 names another terminal and 2
        // has an empty id. Index 3 is the first to pass every condition, and 4 would pass too but
        // comes later.
        const Case cases[] = {
            {"login entry of the line opener", {own(LOGIN_PROCESS, line, "/0", "LOGIN")}, 0},
            {"user entry", {own(USER_PROCESS, line, "/0", "alice")}, 0},
            {"absolute line", {own(LOGIN_PROCESS, "/dev/" + line, "/0", "LOGIN")}, 0},
            {"other terminal", {own(LOGIN_PROCESS, "pts/9", "/9", "LOGIN")}, std::nullopt},
            {"empty id", {own(LOGIN_PROCESS, line, "", "LOGIN")}, std::nullopt},
            {"dead process", {own(DEAD_PROCESS, line, "/0", "")}, std::nullopt},
            {"other process", {tk::make_utmp(LOGIN_PROCESS, 4242, line, "/0", "LOGIN")}, std::nullopt},
            {"first usable entry wins",
             {own(DEAD_PROCESS, line, "/0", "x"), own(LOGIN_PROCESS, "pts/9", "/9", "y"),
              own(LOGIN_PROCESS, line, "", "z"), own(LOGIN_PROCESS, line, "ab", "LOGIN"),
              own(USER_PROCESS, line, "cd", "late")},
             3},
            {"empty database", {}, std::nullopt},
        };
        for (const auto& c : cases) {
            auto r = run_forked(
                [&] {
                    // A copy, since the pid is known only in the child and the comparison below
                    // needs the patched entries. Pid 4242 is not zero, so it stays foreign.
                    std::vector<struct utmp> entries = c.entries;
                    for (auto& e : entries)
                        if (e.ut_pid == 0)
                            e.ut_pid = ::getpid();
                    // Each exit code marks one failure: 2 for setup, 3 for an unexpected entry, 4
                    // for a missing one, 5 for the wrong one.
                    if (!tk::write_utmp_file("/run/utmp", entries))
                        return 2;
                    utmp_ptr found = find_own_utmp_entry();
                    if (!c.expected)
                        return found ? 3 : 0;
                    if (!found)
                        return 4;
                    // Comparing the whole structure tells apart entries that share a pid and line.
                    return std::memcmp(found.get(), &entries[*c.expected], sizeof(struct utmp)) == 0 ? 0 : 5;
                },
                tty.get());
            // Requiring a normal exit makes a child killed by a signal count as a failure.
            EXPECT_TRUE(r.status.exited && r.status.code == 0) << c.what << ": " << tk::describe(r.status);
        }
    });
}

TEST(FindOwnUtmpEntry, SerialLineNameMatchesItsDevicePath)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // O_NONBLOCK stops the open from waiting for a carrier on the serial line.
        tk::Fd serial(::open("/dev/ttyS0", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(serial.valid());
        auto r = run_forked(
            [] {
                if (!tk::write_utmp_file("/run/utmp", {tk::make_utmp(LOGIN_PROCESS, ::getpid(), "ttyS0", "S0", "LOGIN")}))
                    return 2;
                utmp_ptr found = find_own_utmp_entry();
                // The condition covers the whole && expression, so a null result gives 1 without
                // being dereferenced.
                return found && tk::field(found->ut_id) == "S0" ? 0 : 1;
            },
            serial.get());
        EXPECT_TRUE(r.status.exited && r.status.code == 0) << tk::describe(r.status);
    });
}

TEST(PrepareUtmp, FillsTheUserRecord)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        use_local_host_lookups();
        // Its id "ab" differs from the "S1" derived from ttyS1, and its pid 77 from the caller's,
        // so the source of each field shows.
        const struct utmp own = tk::make_utmp(LOGIN_PROCESS, 77, "ttyS1", "ab", "LOGIN", "gate.example");
        const std::string long_line(40, 'l');
        // Must outlive the cases, which keep only a pointer to its characters.
        const std::string long_name(40, 'n');
        struct Case {
            const char* name;
            std::string line;
            const char* host;
            const struct utmp* own_entry;
            // Without an own entry, the expected id is the line minus any /dev/ prefix, less three
            // characters, cut to four: "pts/3" gives "/3", "UNKNOWN" gives "NOWN", and "tty" gives
            // an empty id.
            std::string want_line, want_id, want_user, want_host;
            std::vector<uint8_t> want_addr;  // 16 bytes
        };
        const std::vector<uint8_t> zero(16, 0);
        // An IPv4 address fills the first four bytes in network order and the rest stay zero.
        const std::vector<uint8_t> gate{192, 0, 2, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const Case cases[] = {
            {"alice", "/dev/pts/3", nullptr, nullptr, "pts/3", "/3", "alice", "", zero},
            {"alice", "UNKNOWN", "", nullptr, "UNKNOWN", "NOWN", "alice", "", zero},
            {"alice", "/dev/ttyS0", nullptr, nullptr, "ttyS0", "S0", "alice", "", zero},
            {"alice", "tty", nullptr, nullptr, "tty", "", "alice", "", zero},
            {"bob", "/dev/ttyS1", "192.0.2.7", nullptr, "ttyS1", "S1", "bob", "192.0.2.7",
             {192, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"bob", "pts/1", "2001:db8::5", nullptr, "pts/1", "/1", "bob", "2001:db8::5",
             {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05}},
            // The caller's entry gives the id, and its host when none is given.
            {"carol", "/dev/ttyS1", "", &own, "ttyS1", "ab", "carol", "gate.example", gate},
            {"carol", "/dev/ttyS1", "192.0.2.7", &own, "ttyS1", "ab", "carol", "192.0.2.7",
             {192, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"dave", "pts/2", "no-such-host.invalid", nullptr, "pts/2", "/2", "dave", "no-such-host.invalid", zero},
            // Fields that are full are cut, not terminated.
            {long_name.c_str(), long_line, nullptr, nullptr, long_line.substr(0, 32), "llll",
             long_name.substr(0, 32), "", zero},
        };
        for (const auto& c : cases) {
            // A null host needs a substitute, as appending a null pointer to a string is
            // undefined.
            SCOPED_TRACE(c.line + " " + (c.host ? c.host : "(no host)"));
            timeval before{}, after{};
            ::gettimeofday(&before, nullptr);
            utmp_ptr r = prepare_utmp(c.name, c.line.c_str(), c.host, c.own_entry);
            ::gettimeofday(&after, nullptr);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->ut_type, USER_PROCESS);
            EXPECT_EQ(r->ut_pid, ::getpid());
            EXPECT_EQ(tk::field(r->ut_line), c.want_line);
            EXPECT_EQ(tk::field(r->ut_id), c.want_id);
            EXPECT_EQ(tk::field(r->ut_user), c.want_user);
            EXPECT_EQ(tk::field(r->ut_host), c.want_host);
            std::vector<uint8_t> addr(16);
            // Copied as raw bytes, so the comparison doesn't depend on the integer byte order of
            // the host.
            std::memcpy(addr.data(), r->ut_addr_v6, 16);
            EXPECT_EQ(addr, c.want_addr);
            EXPECT_EQ(r->ut_session, ::getsid(0));
            // The two clock readings bracket the call, so the stamp is checked without a fixed
            // time.
            EXPECT_GE(r->ut_tv.tv_sec, before.tv_sec);
            EXPECT_LE(r->ut_tv.tv_sec, after.tv_sec);
            EXPECT_EQ(r->ut_exit.e_termination, 0);
            EXPECT_EQ(r->ut_exit.e_exit, 0);
        }
    });
}

TEST(Setutmp, ReplacesTheEntryWithTheSameIdAndAppendsToWtmp)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        const struct utmp other = tk::make_utmp(LOGIN_PROCESS, 11, "ttyS1", "S1", "LOGIN");
        const struct utmp opener = tk::make_utmp(LOGIN_PROCESS, 12, "pts/3", "/3", "LOGIN");
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", {other, opener}));
        // Passing opener gives the record the id "/3", which lets it replace that entry.
        utmp_ptr record = prepare_utmp("alice", "/dev/pts/3", nullptr, &opener);
        EXPECT_EQ(setutmp(*record), 0);

        auto utmp = tk::read_utmp_file("/run/utmp");
        ASSERT_EQ(utmp.size(), 2u);
        // The entry with id "S1" must survive byte for byte.
        EXPECT_EQ(std::memcmp(&utmp[0], &other, sizeof other), 0);
        EXPECT_EQ(std::memcmp(&utmp[1], record.get(), sizeof(struct utmp)), 0);
        auto wtmp = tk::read_utmp_file("/var/log/wtmp");
        ASSERT_EQ(wtmp.size(), 1u);
        EXPECT_EQ(std::memcmp(&wtmp[0], record.get(), sizeof(struct utmp)), 0);
    });
}

TEST(Setutmp, HistoryIsWrittenEvenWhenTheDatabaseRefuses)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // A read-only utmp database: the record cannot go in.
        ASSERT_EQ(::mount("/run/utmp", "/run/utmp", nullptr, MS_BIND, nullptr), 0);
        // A bind mount becomes read-only only through a second, remounting call. File permissions
        // would not do, since root bypasses them.
        ASSERT_EQ(::mount(nullptr, "/run/utmp", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
        utmp_ptr record = prepare_utmp("alice", "pts/4", nullptr, nullptr);
        // The failed database update shows in the result, yet one history record is still expected
        // below.
        EXPECT_EQ(setutmp(*record), 1);
        EXPECT_TRUE(tk::read_utmp_file("/run/utmp").empty());
        EXPECT_EQ(tk::read_utmp_file("/var/log/wtmp").size(), 1u);
    });
}

TEST(Setutmp, FullHistoryDiskIsNotFatal)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_EQ(::mount("tmpfs", "/var/log", "tmpfs", 0, "size=4k"), 0);
        // Created before the filler takes the space; an empty file needs no data block.
        ASSERT_TRUE(tk::write_file("/var/log/wtmp", ""));
        // The result is ignored because 65536 bytes cannot fit in 4k, so a failed write is
        // expected.
        tk::write_file("/var/log/filler", std::string(65536, 'x'));  // stops when the disk is full
        utmp_ptr record = prepare_utmp("alice", "pts/4", nullptr, nullptr);
        EXPECT_EQ(setutmp(*record), 0);
        EXPECT_EQ(tk::read_utmp_file("/run/utmp").size(), 1u);
        // Empty also means that no partial record was left behind.
        EXPECT_TRUE(tk::read_utmp_file("/var/log/wtmp").empty());
    });
}

}  // namespace
