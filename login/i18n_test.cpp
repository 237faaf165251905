// A translated format is used only when it reads the same conversions.
#include "i18n.h"

#include <gtest/gtest.h>

namespace {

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
    };
    for (const auto& c : cases) {
        const char* picked = pick_format(c.original, c.translated);
        EXPECT_EQ(picked, c.used ? c.translated : c.original) << c.translated;
    }
}

}  // namespace
