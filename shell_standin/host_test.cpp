// The headless host's own promises that the module's tests rely on: the
// string pool's counting and its reports of strings it did not hand out,
// live bindings, the list, icon lists and their rows, reports of widgets
// that are gone, event delivery while handlers come and go, and the freeze
// counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"

namespace {

// Exercises the host with the zd_ calls a module would make and reads the effects back through zdh
// queries such as string_refs, calls and errors. The host's state is shared by the whole process,
// so the fixture resets it before and after every test. Callbacks here are plain functions, so
// what they build or see travels through file-level variables: create_widgets callbacks fill
// made_list, rows write to chosen, handlers append to seen. A reset does not clear those, so a
// test that uses them prepares them itself.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { zdh::reset(); }
    void TearDown() override { zdh::reset(); }
};

TEST_F(HostTest, SharedStringsCountEveryReference)
{
    const char* a = zd_stringshare_add("exec");
    const char* b = zd_stringshare_add("exec");
    EXPECT_EQ(a, b);
    EXPECT_EQ(zd_stringshare_ref(a), a);
    EXPECT_EQ(zdh::string_refs(), 3);
    // The pool returned one pointer for both adds, so a and b are interchangeable here: three
    // references are paid back by three releases, whichever name is used.
    zd_stringshare_del(a);
    zd_stringshare_del(b);
    zd_stringshare_del(a);
    EXPECT_EQ(zdh::string_refs(), 0);
    EXPECT_TRUE(zdh::errors().empty());
    zd_stringshare_del(a);  // one release too many
    EXPECT_EQ(zdh::errors().size(), 1u);
}

TEST_F(HostTest, StringsThePoolDidNotHandOutAreReportedAndLeftAlone)
{
    const char* key = zd_stringshare_add("key12");
    EXPECT_EQ(zd_stringshare_add(key), key);  // a pooled string is itself
    char copy[] = "key12";
    const struct {
        const char* what;
        const char* p;
    } cases[] = {
        {"a copy of a pooled text", copy},
        {"a pointer inside a pooled string", key + 1},
    };
    // The reports expected so far: each case adds one for the release and one for the reference,
    // so two cases end at 4.
    size_t errors = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zd_stringshare_del(c.p);
        EXPECT_EQ(zdh::errors().size(), ++errors);
        // Both references to key survive the refused release: one from the first add, one from
        // adding key itself.
        EXPECT_EQ(zdh::string_refs(), 2);
        // A reference asked for is a reference to a pooled copy.
        const char* pooled = zd_stringshare_ref(c.p);
        EXPECT_EQ(zdh::errors().size(), ++errors);
        EXPECT_NE(pooled, c.p);
        EXPECT_STREQ(pooled, c.p);
        zd_stringshare_del(pooled);
        EXPECT_EQ(zdh::errors().size(), errors);
    }
    EXPECT_STREQ(key, "key12");
    zd_stringshare_del(key);
    zd_stringshare_del(key);
    EXPECT_EQ(zdh::string_refs(), 0);
}

#ifdef __SANITIZE_ADDRESS__
// Built only where the compiler announces AddressSanitizer, since without it the read below need
// not stop the program.
TEST_F(HostTest, ReadingAReleasedSharedStringIsCaught)
{
    const char* s = zd_stringshare_add("window_close");
    zd_stringshare_del(s);
    // The statement runs in a child process, so its crash does not end the test run; volatile
    // keeps the compiler from dropping a read whose result is unused.
    EXPECT_DEATH(
        {
            volatile char c = s[0];
            (void)c;
        },
        "heap-use-after-free");
}
#endif

TEST_F(HostTest, LiveBindingsCountEachLineAndADeleteOfWhatIsNotBoundChangesNothing)
{
    auto add = [](const char* key) { zd_bindings_key_add(9, key, 4, 0, "exec", "xterm"); };
    auto del = [](const char* key) { zd_bindings_key_del(9, key, 4, 0, "exec", "xterm"); };
    add("a");
    add("a");
    add("b");
    del("b");
    const std::vector<std::string> twice = zdh::live_key_bindings();
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], twice[1]);
    EXPECT_NE(twice[0].find("\"a\""), std::string::npos) << twice[0];
    del("a");
    EXPECT_EQ(zdh::live_key_bindings(), std::vector<std::string>{twice[0]});
    del("a");
    // Empties the record so that it holds just the two deletes that find nothing.
    zdh::clear_calls();
    del("a");  // none left
    del("c");  // never bound
    EXPECT_TRUE(zdh::live_key_bindings().empty());
    ASSERT_EQ(zdh::calls().size(), 2u);
    for (const std::string& call : zdh::calls())
        EXPECT_NE(call.find("(not bound)"), std::string::npos) << call;
    EXPECT_TRUE(zdh::errors().empty());  // the shell allows it
    add("a");
    EXPECT_EQ(zdh::live_key_bindings(), std::vector<std::string>{twice[0]});
}

TEST_F(HostTest, CallsAreRecordedUnlessStoppedUntilReset)
{
    zd_config_save_queue();
    zdh::record_calls(false);
    zd_config_save_queue();
    EXPECT_EQ(zdh::calls(), std::vector<std::string>{"save_queue"});
    EXPECT_EQ(zdh::saves(), 2);  // the call itself still works
    zdh::reset();
    zd_config_save_queue();
    EXPECT_EQ(zdh::calls(), std::vector<std::string>{"save_queue"});
}

// Looks at the first character only, so b1 and b2 compare equal and their order afterwards shows
// whether the sort is stable.
int by_first_char(const void* a, const void* b)
{
    return *static_cast<const char*>(a) - *static_cast<const char*>(b);
}

TEST_F(HostTest, ListSortIsStableAndUnlinkKeepsBothEnds)
{
    const char* items[] = {"b1", "a1", "b2", "a2"};
    zd_list* l = zd_list_new();
    for (const char* s : items)
        zd_list_append(l, const_cast<char*>(s));
    zd_list_sort(l, zd_list_count(l), by_first_char);
    std::vector<std::string> got;
    for (auto* n = zd_list_first(l); n; n = n->next)
        got.push_back(static_cast<const char*>(n->data));
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
    // Taking b2 and a1 off the ends leaves a2, b1: index 1 is then b1, which must have become the
    // last node with nothing after it.
    zd_list_remove(l, zd_list_last(l));
    zd_list_remove(l, zd_list_first(l));
    EXPECT_EQ(zd_list_count(l), 2u);
    EXPECT_STREQ(static_cast<const char*>(zd_list_nth(l, 1)), "b1");
    EXPECT_EQ(zd_list_last(l)->next, nullptr);
    zd_list_free(l);
}

struct Chosen {
    std::vector<std::string> log;
    const char* value = nullptr;
};

// Logs what the list's value variable holds at the moment the handler runs, which is how the test
// sees that the value was written first. Null is logged as (none), because a std::string cannot be
// made from a null pointer.
void on_row(void* data)
{
    auto* c = static_cast<Chosen*>(data);
    c->log.push_back(c->value ? c->value : "(none)");
}

zd_widget* made_list = nullptr;
Chosen chosen;

// Runs inside zd_config_dialog_new through view.create_widgets, so made_list is set once that call
// returns. The header takes row 0, which makes First row 1 and Second row 2. The list is given the
// address of chosen.value, so chosen has to outlive the dialog.
zd_widget* make_list(zd_config_dialog*, zd_canvas* canvas, void*)
{
    made_list = zd_widget_ilist_add(canvas, 24, 24, &chosen.value);
    zd_widget_ilist_header_append(made_list, nullptr, "Group");
    zd_widget_ilist_append(made_list, nullptr, "First", on_row, &chosen, "v0");
    zd_widget_ilist_append(made_list, nullptr, "Second", on_row, &chosen, "v1");
    return made_list;
}

TEST_F(HostTest, ChoosingARowWritesItsValueThenRunsItsHandler)
{
    zd_config_view view{};
    view.create_widgets = make_list;
    chosen = Chosen{};
    zd_config_dialog* cfd = zd_config_dialog_new(zd_container_current_get(zd_manager_current_get()),
                                                 "t", "ZD", "test", "", 0, &view, nullptr);
    ASSERT_NE(cfd, nullptr);
    EXPECT_FALSE(zdh::choose(made_list, 0));  // a header
    EXPECT_TRUE(zdh::choose(made_list, 2));
    zd_widget_ilist_selected_set(made_list, 2);  // already chosen: nothing runs
    zd_widget_ilist_selected_set(made_list, 1);  // from code: runs too
    EXPECT_EQ(chosen.log, (std::vector<std::string>{"v1", "v0"}));
    EXPECT_EQ(zd_widget_ilist_selected_get(made_list), 1);
    zdh::close(cfd);
    // The list leaves a pooled reference in chosen.value that outlasts the dialog; without this
    // release the count would not reach zero.
    zd_stringshare_del(chosen.value);
    EXPECT_EQ(zdh::string_refs(), 0);
    EXPECT_TRUE(zdh::errors().empty());
}

zd_widget* made_icon = nullptr;

zd_widget* make_list_with_icon(zd_config_dialog*, zd_canvas* canvas, void*)
{
    made_list = zd_widget_ilist_add(canvas, 24, 24, nullptr);
    made_icon = zd_icon_add(canvas);
    zd_widget_ilist_append(made_list, made_icon, "First", nullptr, nullptr, "v0");
    return made_list;
}

// True when there are exactly n reports and the newest contains text. n must be at least 1, as
// back() needs an entry to look at.
bool reports(size_t n, const std::string& text)
{
    const std::vector<std::string>& e = zdh::errors();
    return e.size() == n && e.back().find(text) != std::string::npos;
}

TEST_F(HostTest, RowsStayPutAsTheListGrowsAndWidgetsThatAreGoneAreReported)
{
    zd_config_view view{};
    view.create_widgets = make_list_with_icon;
    zd_config_dialog* cfd = zd_config_dialog_new(zd_container_current_get(zd_manager_current_get()),
                                                 "t", "ZD", "test", "", 0, &view, nullptr);
    ASSERT_NE(cfd, nullptr);
    // Held across a thousand appends: if growing the list moved the label's text, this pointer
    // would dangle.
    const char* first = zd_widget_ilist_nth_label_get(made_list, 0);
    for (int i = 0; i < 1000; i++)
        zd_widget_ilist_append(made_list, nullptr, "more", nullptr, nullptr, "v");
    EXPECT_STREQ(first, "First");
    zd_util_icon_theme_set(made_icon, "go-up");  // the row's icon, while the row lasts
    EXPECT_TRUE(zdh::errors().empty());

    zd_widget_ilist_clear(made_list);  // the rows take their icons with them
    zd_util_icon_theme_set(made_icon, "go-up");
    EXPECT_TRUE(reports(1, "does not exist")) << ::testing::PrintToString(zdh::errors());
    zdh::close(cfd);  // and the dialog its widgets
    zd_widget_ilist_count(made_list);
    EXPECT_TRUE(reports(2, "does not exist")) << ::testing::PrintToString(zdh::errors());
}

std::vector<std::string> seen;
// File-level so that first_handler can reach the handler registered after its own.
zd_event_handler* second = nullptr;

int first_handler(void*, int, void* ev)
{
    seen.push_back(std::string("first ") + static_cast<zd_event_key*>(ev)->keyname);
    zd_event_handler_del(second);  // deleting a later handler while delivering
    return 1;
}

int second_handler(void*, int, void*)
{
    seen.push_back("second");
    return 1;
}

TEST_F(HostTest, HandlerDeletedDuringDeliveryIsNotRun)
{
    seen.clear();
    zd_event_handler* first = zd_event_handler_add(ZD_EVENT_KEY_DOWN, first_handler, nullptr);
    // Added after first, so it is still waiting its turn when first_handler deletes it; had it
    // run, seen would hold a second entry.
    second = zd_event_handler_add(ZD_EVENT_KEY_DOWN, second_handler, nullptr);
    zdh::key("a");
    EXPECT_EQ(seen, std::vector<std::string>{"first a"});
    EXPECT_EQ(zdh::handler_count(), 1);
    zd_event_handler_del(first);
    EXPECT_EQ(zdh::handler_count(), 0);
    EXPECT_TRUE(zdh::errors().empty());
}

TEST_F(HostTest, OnlyTheOutermostThawRedraws)
{
    zd_theme_recalc_freeze();
    zd_theme_recalc_freeze();
    zd_theme_recalc_thaw();
    // Two freezes less one thaw leave one still held, so nothing is recalculated yet.
    EXPECT_EQ(zdh::theme_recalcs(), 0);
    EXPECT_TRUE(zdh::frozen_anywhere());
    zd_theme_recalc_thaw();
    EXPECT_EQ(zdh::theme_recalcs(), 1);
    zd_theme_recalc_thaw();  // unbalanced
    EXPECT_EQ(zdh::errors().size(), 1u);
}

TEST_F(HostTest, ResetWithBindingsInTheConfigurationIsNoMisuse)
{
    zdh::config_add_mouse(9, 1, 0, "window_move", "x");
    zdh::config_add_key(9, 0, "a", "exec", "xterm");
    zdh::reset();
    // front() is evaluated only when the check fails, and then there is at least one report to
    // show.
    EXPECT_TRUE(zdh::errors().empty()) << zdh::errors().front();
    EXPECT_EQ(zdh::string_refs(), 0);
}

}  // namespace
