// The hardware-event dialog as a whole: opening it, its widgets, the event
// labels, the working copies, apply and Delete.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "acpibind_test_support.h"

namespace {

using acpit::AcpiTest;
using acpit::Dialog;
using Lines = std::vector<std::string>;

class AcpiDialogTest : public AcpiTest {};

TEST_F(AcpiDialogTest, OpensOnceUnderItsOwnClass)
{
    Dialog d = open();
    ASSERT_NE(d.cfd, nullptr);
    EXPECT_EQ(zdh::config_dialog_class(d.cfd), acpit::dialog_class);
    EXPECT_EQ(zdh::config_dialog_title(d.cfd), "ACPI Bindings");
    EXPECT_EQ(zdh::config_dialog_flags(d.cfd), 0);
    EXPECT_TRUE(zdh::config_dialog_resizable(d.cfd));
    // While it is open its item opens nothing more.
    EXPECT_EQ(zdh::open_item(acpit::item), nullptr);
    EXPECT_EQ(zdh::config_dialogs().size(), 1u);
    zdh::close(d.cfd);
    expect_nothing_held();
    EXPECT_NE(zdh::open_item(acpit::item), nullptr);
}

// A printed row of a list: blanks, "> " when chosen, then its number.
bool is_row(const std::string& line)
{
    size_t i = line.find_first_not_of(' ');
    if (i != std::string::npos && line.compare(i, 2, "> ") == 0)
        i += 2;
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
}

// The widget tree without the rows of its lists.
std::string layout(zd_config_dialog* cfd)
{
    std::istringstream in(zdh::print_dialog(cfd));
    std::string out, line;
    while (std::getline(in, line))
        if (!is_row(line))
            out += line + "\n";
    return out;
}

TEST_F(AcpiDialogTest, LaysOutTheBindingsBesideTheActionAndItsParameters)
{
    Dialog d = open();
    EXPECT_EQ(layout(d.cfd),
              "dialog \"ACPI Bindings\" ZD advanced/acpi_bindings "
              "icon=preferences-system-power-management flags=0 resizable\n"
              "  box horizontal\n"
              "    frametable \"ACPI Bindings\" [fill 1 expand 1 align 0.50]\n"
              "      ilist #0 rows=0 chosen=-1 enabled [cell 0,0 span 2x1 fill 1,1 expand 1,1]\n"
              "      button \"Add Binding\" icon=list-add enabled [cell 0,1 span 1x1 fill 1,0 expand 1,0]\n"
              "      button \"Delete Binding\" icon=list-remove disabled [cell 1,1 span 1x1 fill 1,0 expand 1,0]\n"
              "    table [fill 1 expand 1 align 0.50]\n"
              "      framelist \"Action\" [cell 0,0 span 1x1 fill 1,1 expand 1,1]\n"
              "        ilist #1 rows=47 chosen=-1 enabled\n"
              "      framelist \"Action Params\" [cell 0,1 span 1x1 fill 1,0 expand 1,0]\n"
              "        entry \"\" disabled\n");
}

TEST_F(AcpiDialogTest, ActionRowsCarryTheirCommandsUnderNonEmptyGroups)
{
    Dialog d = open();
    // What the shell offers, flattened: a header per group that has
    // actions, then its actions with their commands.
    std::vector<zdh::Row> expected;
    for (zd_list_node* g = zd_list_first(zd_action_groups_get()); g; g = g->next) {
        auto* group = static_cast<const zd_action_group*>(g->data);
        if (!zd_list_count(group->actions))
            continue;
        expected.push_back(zdh::Row{true, group->name, "", ""});
        for (zd_list_node* a = zd_list_first(group->actions); a; a = a->next) {
            auto* action = static_cast<const zd_action_description*>(a->data);
            expected.push_back(zdh::Row{false, action->name, action->command, ""});
        }
    }
    auto got = zdh::rows(d.actions);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(got[i].header, expected[i].header);
        EXPECT_EQ(got[i].label, expected[i].label);
        EXPECT_EQ(got[i].value, expected[i].value);
    }
    // The host's action groups include empty ones, which show no header.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](auto& r) { return r.label == "Gadgets"; }), 0);
}

TEST_F(AcpiDialogTest, IconSizesAndMinimumWidthsFollowTheScale)
{
    struct Case {
        double scale;
        int type;  // of the one captured binding: 18 "S1" is narrow
        const char* icons;
        int width;  // of the binding list
    };
    const Case cases[] = {
        {1.0, 18, "24x24", 160},
        {1.5, 18, "36x36", 240},
        {2.4, 18, "57x57", 384},  // 57.6 and 384.0: fractions dropped
        {0.55, 18, "13x13", 88},  // 13.2 and 88.0
        {1.0, 1, "24x24", 172},  // "AC Adapter Unplugged" is wider than 160
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " type " + std::to_string(c.type));
        zdh::set_scale(c.scale);
        Dialog d = open();
        ASSERT_NE(d.cfd, nullptr);
        EXPECT_EQ(zdh::icon_size(d.bindings), c.icons);
        EXPECT_EQ(zdh::icon_size(d.actions), c.icons);
        // The action list's longest label decides its width in the host:
        // "Send Mouse Forward/Back Screens", 31 characters, 7 pixels each.
        int action_w = 0, action_h = 0;
        zd_widget_size_min_get(d.actions, &action_w, &action_h);
        EXPECT_EQ(action_w, std::max(std::stoi(c.icons) + 8 + 7 * 31, static_cast<int>(c.scale * 160)));
        // A rebuild sets the width again.
        zdh::press(d.add);
        zdh::acpi(c.type, 0);
        int w = 0, h = 0;
        zd_widget_size_min_get(d.bindings, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, 200);
        zdh::close(d.cfd);
    }
}

TEST_F(AcpiDialogTest, RowsAreLabelledByEventTypeAndStatusInConfigurationOrder)
{
    struct Case {
        int type, status;
        const char* label;
    };
    // Deliberately not in type order: nothing is sorted.
    const Case cases[] = {
        {5, 1, "Lid Closed"},
        {1, 0, "AC Adapter Unplugged"},
        {1, 1, "AC Adapter Plugged"},
        {1, 7, "Ac Adapter"},
        {0, 0, ""},  // no label at all
        {20, 0, "Unknown"},
        {-1, 0, "Unknown"},
        {5, 0, "Lid Unknown"},
        {5, 2, "Lid Opened"},
        {5, 3, "Lid"},
        {2, 1, "Battery"},
        {3, 0, "Button"},
        {4, 0, "Fan"},
        {6, 0, "Power Button"},
        {7, 0, "Processor"},
        {8, 0, "Sleep Button"},
        {9, 0, "Thermal"},
        {10, 0, "Video"},
        {11, 0, "Wifi"},
        {12, 0, "Hibernate"},
        {13, 0, "Zoom Out"},
        {14, 0, "Zoom In"},
        {15, 0, "Brightness Down"},
        {16, 0, "Brightness Up"},
        {17, 0, "Assist"},
        {18, 0, "S1"},
        {19, 5, "Vaio"},
    };
    for (const Case& c : cases)
        zdh::config_add_acpi(0, c.type, c.status, "suspend", nullptr);
    Dialog d = open();
    auto got = zdh::rows(d.bindings);
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE("type " + std::to_string(cases[i].type) + " status " + std::to_string(cases[i].status));
        EXPECT_FALSE(got[i].header);
        EXPECT_EQ(got[i].label, cases[i].label);
        EXPECT_EQ(got[i].value, std::to_string(i));
    }
}

TEST_F(AcpiDialogTest, ClosingWithoutApplyLeavesConfigurationAndLiveBindingsAlone)
{
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    zdh::config_add_acpi(0, 5, 1, nullptr, "odd");
    std::string before = zdh::print_config() + zdh::print_live();
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    ASSERT_TRUE(zdh::choose(d.actions, action_row(d, "Hibernate")));
    zdh::press(d.add);
    zdh::acpi(8, 0);
    zdh::close(d.cfd);
    EXPECT_EQ(zdh::print_config() + zdh::print_live(), before);
    EXPECT_EQ(zdh::saves(), 0);
}

TEST_F(AcpiDialogTest, ApplyReplacesConfigurationAndLiveBindingsWithTheCopies)
{
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    zdh::config_add_acpi(3, 5, 1, nullptr, nullptr);
    zdh::config_add_acpi(0, 12, 0, "exec", "lock-now");
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    ASSERT_TRUE(zdh::choose(d.actions, action_row(d, "Hibernate")));
    zdh::press(d.add);
    zdh::acpi(1, 0);
    zdh::clear_calls();
    EXPECT_EQ(zdh::apply(d.cfd), 1);
    // Every old record goes, from the head, before the copies come in.
    EXPECT_EQ(zdh::calls(), (Lines{
                                "apply advanced/acpi_bindings",
                                "acpi_del 0 6 0 \"suspend\" none",
                                "acpi_del 3 5 1 none none",
                                "acpi_del 0 12 0 \"exec\" \"lock-now\"",
                                "acpi_add 0 6 0 \"hibernate\" none",
                                "acpi_add 3 5 1 none none",
                                "acpi_add 0 12 0 \"exec\" \"lock-now\"",
                                "acpi_add 0 1 0 \"dim_screen\" none",
                                "save_queue",
                            }));
    Lines expected = {
        "0 6 0 \"hibernate\" none",
        "0 12 0 \"exec\" \"lock-now\"",
        "3 5 1 none none",
        "0 1 0 \"dim_screen\" none",
    };
    Lines config = config_lines();
    EXPECT_EQ(config, (Lines{expected[0], expected[2], expected[1], expected[3]}));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(zdh::live_acpi_bindings(), expected);
    // Applying twice gives the same result.
    EXPECT_EQ(zdh::apply(d.cfd), 1);
    EXPECT_EQ(config_lines(), config);
    EXPECT_EQ(zdh::saves(), 2);
}

TEST_F(AcpiDialogTest, DeleteActsOnConfigurationAndLiveBindingsAtOnce)
{
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    zdh::config_add_acpi(0, 8, 0, "hibernate", nullptr);
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    zdh::clear_calls();
    ASSERT_TRUE(zdh::press(d.del));
    EXPECT_EQ(zdh::calls(), (Lines{"press \"Delete Binding\"", "save_queue",
                                   "acpi_del 0 6 0 \"suspend\" none"}));
    EXPECT_EQ(labels(d.bindings), Lines{"Sleep Button"});
    EXPECT_EQ(zdh::rows(d.bindings)[0].value, "0");
    // Nothing is chosen any more.
    EXPECT_EQ(zdh::selected(d.bindings), -1);
    EXPECT_EQ(zdh::selected(d.actions), -1);
    EXPECT_TRUE(zdh::disabled(d.del));
    EXPECT_TRUE(zdh::disabled(d.params));
    EXPECT_EQ(zdh::text(d.params), "");
    // Closing without apply does not bring it back.
    zdh::close(d.cfd);
    EXPECT_EQ(config_lines(), Lines{"0 8 0 \"hibernate\" none"});
    EXPECT_EQ(zdh::live_acpi_bindings(), Lines{"0 8 0 \"hibernate\" none"});
}

TEST_F(AcpiDialogTest, DeleteRemovesTheChosenOfBindingsThatDifferOnlyInStatus)
{
    // Lid closed and lid opened, same action: deleting the second must
    // not take the first from the dialog or the configuration.
    zdh::config_add_acpi(0, 5, 1, "suspend", nullptr);
    zdh::config_add_acpi(0, 5, 2, "suspend", nullptr);
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.bindings, 1));
    ASSERT_TRUE(zdh::press(d.del));
    EXPECT_EQ(labels(d.bindings), Lines{"Lid Closed"});
    EXPECT_EQ(config_lines(), Lines{"0 5 1 \"suspend\" none"});
    EXPECT_EQ(zdh::live_acpi_bindings(), Lines{"0 5 1 \"suspend\" none"});
    EXPECT_EQ(zdh::saves(), 1);
    // The dialog's copies and the configuration still agree.
    EXPECT_EQ(zdh::apply(d.cfd), 1);
    EXPECT_EQ(config_lines(), Lines{"0 5 1 \"suspend\" none"});
}

TEST_F(AcpiDialogTest, DeleteComparesMissingStringsStrictly)
{
    // The configuration has the same event once without parameters and
    // once with empty ones; only the chosen one's twin goes.
    zdh::config_add_acpi(0, 6, 0, "suspend", "");
    zdh::config_add_acpi(0, 6, 0, "suspend", nullptr);
    Dialog d = open();
    ASSERT_TRUE(zdh::choose(d.bindings, 1));
    ASSERT_TRUE(zdh::press(d.del));
    EXPECT_EQ(config_lines(), Lines{"0 6 0 \"suspend\" \"\""});
    EXPECT_EQ(zdh::live_acpi_bindings(), Lines{"0 6 0 \"suspend\" \"\""});
}

TEST_F(AcpiDialogTest, DeleteOfABindingTheConfigurationLacksQueuesNoSave)
{
    Dialog d = open();
    zdh::press(d.add);
    zdh::acpi(6, 0);
    ASSERT_TRUE(zdh::choose(d.bindings, 0));
    zdh::clear_calls();
    ASSERT_TRUE(zdh::press(d.del));
    EXPECT_EQ(zdh::calls(), (Lines{"press \"Delete Binding\"",
                                   "acpi_del 0 6 0 \"dim_screen\" none (not bound)"}));
    EXPECT_TRUE(labels(d.bindings).empty());
    EXPECT_EQ(zdh::saves(), 0);
}

}  // namespace
