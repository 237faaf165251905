// A translated format is used only when it reads the same conversions.
#include "i18n.h"

#include <gtest/gtest.h>

namespace {

// Each pair goes through pick_format, which compares the shapes of the conversions first and the C
// library's argument types after that. "%d" and "%5d" both have the shape "d|", since widths are
// left out and "%%" is skipped, while "%*d" gives "*d|" and is refused. "%5-u" still matches "%u"
// as "u|", and only the library's argument count turns it down.
TEST(CatalogueFormats, TranslationMustReadTheSameConversions)
{
    struct Case {
        const char* original;
        const char* translated;
        bool used;
    } cases[] = {
        {"%s: Permission denied.\n", "%s: Zugriff verweigert.\n", true},
        {"Maximum number of tries exceeded (%u)\n", "Zu viele Versuche (%u)\n", true},
        {"malloc(%d) failed\n", "malloc(%5d) 100%% kaputt\n", true},
        {"%s: Permission denied.\n", "%s%s: verweigert\n", false},
        {"%s: Permission denied.\n", "%n: verweigert\n", false},
        {"Maximum number of tries exceeded (%u)\n", "Zu viele (%s)\n", false},
        {"Maximum number of tries exceeded (%u)\n", "Zu viele (%lu)\n", false},
        {"%d failures\n", "%*d failures\n", false},
        {"Login incorrect", "Falsch %s", false},
        {"Login incorrect", "Falsch", true},
        {"%s login: ", "%-20s anmelden: ", true},
        {"Maximum number of tries exceeded (%u)\n", "Zu viele Versuche (%'u)\n", true},
        // Argument positions, even of the right type.
        {"%s login: ", "%2$s login: ", false},
        {"%s login: ", "%1$s login: ", false},
        {"%d failures\n", "%*1$d failures\n", false},
        // Conversions the library reads differently from what they seem.
        {"Maximum number of tries exceeded (%u)\n", "Zu viele (%5-u)\n", false},
        {"%s login: ", "%ls login: ", false},
        {"%d failures\n", "%qd failures\n", false},
        {"%d failures\n", "%b failures\n", false},
        // Writes through an argument.
        {"%s: Permission denied.\n", "%s%hhn: verweigert\n", false},
        // Ends inside a conversion.
        {"Login incorrect", "Falsch %", false},
    };
    for (const auto& c : cases) {
        const char* picked = pick_format(c.original, c.translated);
        // Both sides are const char*, so this compares addresses, not text: the result must be the
        // very pointer passed in. The translation is printed to tell which case failed.
        EXPECT_EQ(picked, c.used ? c.translated : c.original) << c.translated;
    }
    const char* original = "%s login: ";
    // A null translation is turned down before either format is parsed.
    EXPECT_EQ(pick_format(original, nullptr), original);
}

}  // namespace
