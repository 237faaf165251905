// Tests of the hardware-event dialog: the module fixture plus opening the
// dialog through its registry item and finding its widgets as the user
// sees them.
#pragma once

#include <string>
#include <vector>

#include "module_test_support.h"

namespace acpit {

inline const char* const item = "keyboard_and_mouse/acpi_bindings";
inline const char* const dialog_class = "advanced/acpi_bindings";

struct Dialog {
    zd_config_dialog* cfd = nullptr;
    zd_widget* bindings = nullptr;  // the binding list
    zd_widget* actions = nullptr;   // the action list
    zd_widget* params = nullptr;    // the parameters entry
    zd_widget* add = nullptr;
    zd_widget* del = nullptr;
};

class AcpiTest : public zdt::ModuleTest {
public:
    // Opens the dialog from the registry; a failed assertion leaves cfd none.
    Dialog open()
    {
        Dialog d;
        d.cfd = zdh::open_item(item);
        if (!d.cfd) {
            ADD_FAILURE() << "the dialog did not open";
            return d;
        }
        auto lists = zdh::ilists(d.cfd);
        EXPECT_EQ(lists.size(), 2u);
        if (lists.size() == 2) {
            d.bindings = lists[0];
            d.actions = lists[1];
        }
        d.params = zdh::entry(d.cfd);
        d.add = zdh::button(d.cfd, "Add Binding");
        d.del = zdh::button(d.cfd, "Delete Binding");
        EXPECT_TRUE(d.params && d.add && d.del);
        return d;
    }

    // The labels of the binding list's rows.
    static std::vector<std::string> labels(zd_widget* list)
    {
        std::vector<std::string> out;
        for (const zdh::Row& r : zdh::rows(list))
            out.push_back(r.label);
        return out;
    }

    // The row of the action list labelled `label`; -1 when there is none.
    static int action_row(const Dialog& d, const std::string& label)
    {
        auto all = zdh::rows(d.actions);
        for (size_t i = 0; i < all.size(); i++)
            if (!all[i].header && all[i].label == label)
                return static_cast<int>(i);
        return -1;
    }

    // The configuration's hardware-event bindings, as the host prints
    // them: "context type status action params".
    static std::vector<std::string> config_lines()
    {
        std::vector<std::string> out;
        const zd_config* c = zd_config_get();
        for (zd_list_node* n = zd_list_first(c->acpi_bindings); n; n = n->next) {
            auto* r = static_cast<const acpi_binding*>(n->data);
            out.push_back(std::to_string(r->context) + " " + std::to_string(r->type) + " " +
                          std::to_string(r->status) + " " + show(r->action) + " " + show(r->params));
        }
        return out;
    }

    static std::string show(const char* s)
    {
        if (!s)
            return "none";
        std::string quoted = "\"";
        quoted += s;
        quoted += '"';
        return quoted;
    }
};

}  // namespace acpit
