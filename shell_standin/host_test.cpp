// The headless host's own promises that the module's tests rely on: the
// string pool's counting, the list, icon-list choosing, event delivery
// while handlers come and go, and the freeze counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"

namespace {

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
    zd_stringshare_del(a);
    zd_stringshare_del(b);
    zd_stringshare_del(a);
    EXPECT_EQ(zdh::string_refs(), 0);
    EXPECT_TRUE(zdh::errors().empty());
    zd_stringshare_del(a);  // one release too many
    EXPECT_EQ(zdh::errors().size(), 1u);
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

void on_row(void* data)
{
    auto* c = static_cast<Chosen*>(data);
    c->log.push_back(c->value ? c->value : "(none)");
}

zd_widget* made_list = nullptr;
Chosen chosen;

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
    zd_stringshare_del(chosen.value);
    EXPECT_EQ(zdh::string_refs(), 0);
    EXPECT_TRUE(zdh::errors().empty());
}

std::vector<std::string> seen;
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
    EXPECT_TRUE(zdh::errors().empty()) << zdh::errors().front();
    EXPECT_EQ(zdh::string_refs(), 0);
}

}  // namespace
