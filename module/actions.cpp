#include "actions.h"

#include <cstdio>
#include <cstring>

#include "frozen_list.h"
#include "shared_string.h"
#include "translate.h"

namespace zdm {

ActionRef action_lookup(const char* value)
{
    int g = -1, a = -1;
    if (blank(value) || std::sscanf(value, "%d %d", &g, &a) != 2 || g < 0 || a < 0)
        return {};
    auto* group = static_cast<const zd_action_group*>(
        zd_list_nth(zd_action_groups_get(), static_cast<unsigned>(g)));
    if (!group)
        return {};
    auto* action = static_cast<const zd_action_description*>(
        zd_list_nth(group->actions, static_cast<unsigned>(a)));
    if (!action)
        return {};
    return ActionRef{group, action};
}

void action_list_fill(zd_canvas* canvas, zd_widget* list, zd_ilist_cb func, void* data)
{
    FrozenList frozen(canvas, list);
    zd_widget_ilist_clear(list);
    int g = 0;
    for (zd_list_node* gn = zd_list_first(zd_action_groups_get()); gn; gn = gn->next, g++) {
        auto* group = static_cast<const zd_action_group*>(gn->data);
        if (!zd_list_count(group->actions))
            continue;
        zd_widget_ilist_header_append(list, nullptr, tr(group->name));
        int a = 0;
        for (zd_list_node* an = zd_list_first(group->actions); an; an = an->next, a++) {
            auto* action = static_cast<const zd_action_description*>(an->data);
            char value[1024];
            std::snprintf(value, sizeof value, "%d %d", g, a);
            zd_widget_ilist_append(list, nullptr, tr(action->name), func, data, value);
        }
    }
    zd_widget_ilist_go(list);
}

bool has_fixed_params(const zd_action_description* a)
{
    return !blank(a->fixed_params);
}

ActionPosition action_find(const char* action, const char* params)
{
    int p = 0;
    int g = 0;
    for (zd_list_node* gn = zd_list_first(zd_action_groups_get()); gn; gn = gn->next, g++) {
        auto* group = static_cast<const zd_action_group*>(gn->data);
        bool candidate_found = false;
        ActionPosition candidate;
        for (zd_list_node* an = zd_list_first(group->actions); an; an = an->next, p++) {
            auto* a = static_cast<const zd_action_description*>(an->data);
            if (!same_text(action, a->command))
                continue;
            if (blank(params)) {
                if (!has_fixed_params(a))
                    return ActionPosition{g, p};
            } else if (!has_fixed_params(a)) {
                candidate = ActionPosition{g, p};
                candidate_found = true;
            } else if (same_text(params, a->fixed_params)) {
                return ActionPosition{g, p};
            }
        }
        if (candidate_found)
            return candidate;
    }
    return ActionPosition{};
}

int action_row(zd_widget* list, int position)
{
    if (position < 0)
        return -1;
    int r = position;
    int count = zd_widget_ilist_count(list);
    for (int j = 0; j < count && j <= r; j++)
        if (zd_widget_ilist_nth_is_header(list, j))
            r++;
    return r;
}

const char* example_text(const zd_action_description* a)
{
    return blank(a->example_params) ? tr("<None>") : a->example_params;
}

bool action_store(const char* value, const char* text, const char** action, const char** params)
{
    ActionRef ref = action_lookup(value);
    if (!ref.action)
        return false;
    const zd_action_description* a = ref.action;
    zd_stringshare_del(*action);
    zd_stringshare_del(*params);
    *params = nullptr;
    *action = zd_stringshare_add(a->command);
    if (has_fixed_params(a)) {
        *params = zd_stringshare_add(a->fixed_params);
        return true;
    }
    if (!text)
        return true;
    if ((!blank(a->example_params) && std::strcmp(text, a->example_params) == 0) ||
        std::strcmp(text, tr("<None>")) == 0)
        return true;
    *params = zd_stringshare_add(text);
    return true;
}

}  // namespace zdm
