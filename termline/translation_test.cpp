// termline in German: its catalogue texts (the usage text, the messages of
// its error reporter, "user"/"users" in the banner) come from the shipped
// catalogue, the texts it passes untranslated (the prompt, the date of the
// banner, the "%m" formats) stay as they are, and a damaged translation
// falls back to the English text.
#include <gtest/gtest.h>
#include <locale.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>

#include "messages.h"
#include "termline_test_support.h"

namespace {

const std::vector<std::string> german = {std::string("LC_ALL=") + tk::german_locale, "LANGUAGE="};

// The German locale and, unless a test brings its own, the shipped
// catalogues, inside the sandbox.
void speak_german(bool shipped_catalogues = true)
{
    std::string error;
    ASSERT_TRUE(tk::provide_test_locales(error)) << error;
    if (shipped_catalogues) {
        ASSERT_TRUE(tk::add_catalogues(tk::built_catalogues(), error)) << error;
    }
}

// The text of `errnum` as the C library gives it in the German locale.
std::string german_strerror(int errnum)
{
    locale_t de = ::newlocale(LC_ALL_MASK, tk::german_locale, static_cast<locale_t>(0));
    EXPECT_NE(de, static_cast<locale_t>(0));
    if (de == static_cast<locale_t>(0))
        return {};
    std::string text = ::strerror_l(errnum, de);
    ::freelocale(de);
    return text;
}

struct ErrorCase {
    std::vector<std::string> args;
    std::string logged;
};

void expect_errors_logged(tk::Sandbox& sb, const std::vector<ErrorCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        sb.syslog().clear();
        tlt::Start s;
        s.args = c.args;
        s.env = german;
        auto res = tlt::run(s);
        EXPECT_TRUE(res.status.exited && res.status.code == 1) << tk::describe(res.status);
        tlt::expect_error_logged(sb, c.logged, 0);
    }
}

TEST(TermlineInGerman, ErrorReporterAndUsage)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        speak_german();
        expect_errors_logged(sb, {
            {{"9600,9601", "tty1"}, "ungültige Geschwindigkeit: 9601"},
            {{"-t", "abc", "9600", "tty1"}, "ungültiges Zeitlimit: abc"},
            {{"50,75,110,134,150,200,300,600,1200,1800", "tty1"}, "zu viele alternative Geschwindigkeiten"},
            {{"9600", "no-such-line"}, "/dev/no-such-line: " + german_strerror(ENOENT)},  // passed untranslated
        });

        tlt::Start s;
        s.args = {"tty1"};
        s.env = german;
        auto res = tlt::run(s);
        EXPECT_TRUE(res.status.exited && res.status.code == 1) << tk::describe(res.status);
        EXPECT_EQ(res.err,
                  "Aufruf: termline [-8hiLmUw] [-l Anmeldeprogramm] [-t Zeitlimit] [-I Initialisierungstext] "
                  "[-H Anmelderechner] Baudrate,... Leitung [Terminaltyp]\n"
                  "oder\t[-hiLmw] [-l Anmeldeprogramm] [-t Zeitlimit] [-I Initialisierungstext] "
                  "[-H Anmelderechner] Leitung Baudrate,... [Terminaltyp]\n");
    });
}

std::vector<struct utmp> users(int n)
{
    auto numbered = [](const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); };
    std::vector<struct utmp> records;
    for (int i = 0; i < n; ++i)
        records.push_back(tk::make_utmp(USER_PROCESS, 7100 + i, numbered("pts/", 10 + i), numbered("s", i),
                                        numbered("user", i)));
    return records;
}

// On the line: the user count of the banner is German; the date of the
// banner and the prompt are written as they stand.
TEST(TermlineInGerman, BannerAndPrompt)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        speak_german();
        ASSERT_TRUE(tk::write_file("/etc/issue", "\\U|\\d\n"));
        for (int n : {1, 2}) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(tk::write_utmp_file("/run/utmp", users(n)));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            auto p = tlt::start_at_prompt(pty, {}, "9600", german);
            const std::string shown = pty.transcript();
            const std::string count = "\r\n" + std::to_string(n) + " Benutzer|";
            EXPECT_EQ(shown.rfind(count, 0), 0u) << ::testing::PrintToString(shown);
            // "Sun" ... "Sat", never the locale's names.
            const std::string day = shown.substr(std::min(shown.size(), count.size()), 3);
            EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(day), std::string::npos) << shown;
            EXPECT_TRUE(shown.ends_with("\r\ntesthost login: ")) << ::testing::PrintToString(shown);
        }
    });
}

// A line idle at its prompt holds no locale data: the locale is taken when
// the first key of a name arrives (or a message needs it), and then used
// for the keys.
TEST(TermlineInGerman, TakesTheLocaleAtTheFirstKey)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        speak_german();
        ::unlink("/etc/issue");
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = tlt::start_at_prompt(pty, {}, "9600", german);
        auto locale_mapped = [&] {
            auto maps = tk::read_file("/proc/" + std::to_string(p.pid()) + "/maps");
            EXPECT_TRUE(maps);
            return maps && maps->find("/usr/lib/locale/") != std::string::npos;
        };
        EXPECT_FALSE(locale_mapped());
        ASSERT_TRUE(pty.send("r"));
        ASSERT_TRUE(pty.expect("r"));
        EXPECT_TRUE(locale_mapped());
    });
}

// A translation whose "%" sequences differ from the original's is not used;
// the line and the log show the English text instead.
TEST(TermlineInGerman, DamagedTranslationsFallBackToEnglish)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        speak_german(false);
        ASSERT_TRUE(tk::write_catalogue("/tmp/damaged/de/LC_MESSAGES/quarrytools.mo",
                                        {
                                            {"bad speed: %s", "ungültige Geschwindigkeit: %m"},
                                            {"bad timeout value: %s", "%s: ungültiges Zeitlimit: %s"},
                                            {"/dev/%s: not a character device", "kein zeichenorientiertes Gerät"},
                                            {"too many alternate speeds", "zu viele alternative Geschwindigkeiten"},
                                            {"user", "Benutzer%s", "users"},
                                        }));
        std::string error;
        ASSERT_TRUE(tk::add_catalogues("/tmp/damaged", error)) << error;
        ASSERT_TRUE(tk::write_file("/dev/not-a-device", ""));
        expect_errors_logged(sb, {
            {{"9600,9601", "tty1"}, "bad speed: 9601"},
            {{"-t", "abc", "9600", "tty1"}, "bad timeout value: abc"},
            {{"9600", "not-a-device"}, "/dev/not-a-device: not a character device"},
            // An intact entry of the same catalogue is used.
            {{"50,75,110,134,150,200,300,600,1200,1800", "tty1"}, "zu viele alternative Geschwindigkeiten"},
        });

        ASSERT_TRUE(tk::write_file("/etc/issue", "\\U\n"));
        ASSERT_TRUE(tk::write_utmp_file("/run/utmp", users(2)));
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = tlt::start_at_prompt(pty, {}, "9600", german);
        EXPECT_EQ(pty.transcript(), "\r\n2 users\r\ntesthost login: ");
    });
}

TEST(CheckedTranslation, TakesOnlyTheSameSequencesInTheSameOrder)
{
    struct Case {
        const char* original;
        const char* translated;
        bool taken;
    } cases[] = {
        {"%s: read: %m", "%s: Lesefehler: %m", true},
        {"user", "Benutzer", true},
        {"%s: read: %m", "%m: %s", false},            // reordered
        {"%s: read: %m", "%s: Lesefehler", false},    // one dropped
        {"bad speed: %s", "%s %s", false},             // one added
        {"bad speed: %s", "Geschwindigkeit: %d", false},
        {"user", "100%", false},
        {"50%", "50%", true},                          // a lone "%" at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.original) + " -> " + c.translated);
        const char* got = termline::checked_translation(c.original, c.translated);
        EXPECT_EQ(got, c.taken ? c.translated : c.original);
    }
}

}  // namespace
