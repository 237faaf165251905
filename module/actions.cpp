/*
 * Links the rows of an action list to the shell's action groups, in both directions. Filling the
 * list gives each action row its group and action numbers as text; storing a choice parses that
 * text back and writes the action's command and parameters into a binding's two strings. The other
 * way, a binding's strings are searched for an action position, which the header rows returned by
 * the fill turn into a row number. The groups are read afresh on each call, so row values,
 * positions and header numbers hold only while the groups stay as they were at the fill.
 */
#include "actions.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "frozen_list.h"
#include "shared_string.h"
#include "translate.h"

namespace zdm {

ActionRef action_lookup(const char* value)
{
    // Two decimal numbers and a blank between them, as the list was filled.
    if (blank(value))
        return {};
    const char* end = value + std::strlen(value);
    unsigned g = 0, a = 0;
    auto [after_g, g_error] = std::from_chars(value, end, g);
    // A value with one number stops at the terminating zero, which is not a blank, so it is
    // refused without reading further. An unsigned parse takes no minus sign, so "-1 0" fails as
    // well.
    if (g_error != std::errc() || *after_g != ' ')
        return {};
    if (std::from_chars(after_g + 1, end, a).ec != std::errc())
        return {};
    auto* group = static_cast<const zd_action_group*>(zd_list_nth(zd_action_groups_get(), g));
    if (!group)
        return {};
    auto* action = static_cast<const zd_action_description*>(
        zd_list_nth(group->actions, a));
    if (!action)
        return {};
    return ActionRef{group, action};
}

std::vector<int> action_list_fill(zd_canvas* canvas, zd_widget* list, zd_ilist_cb func, void* data)
{
    std::vector<int> headers;
    int rows = 0;
    FrozenList frozen(canvas, list);
    zd_widget_ilist_clear(list);
    int g = 0;
    for (zd_list_node* gn = zd_list_first(zd_action_groups_get()); gn; gn = gn->next, g++) {
        auto* group = static_cast<const zd_action_group*>(gn->data);
        // Skipping still advances g in the loop header, which keeps it equal to the index the
        // lookup passes to zd_list_nth: with group 0 empty, the first action row carries "1 0".
        if (!zd_list_count(group->actions))
            continue;
        zd_widget_ilist_header_append(list, nullptr, tr(group->name));
        // Headers take up row numbers too: groups of 3 and 2 actions give headers 0 and 4.
        headers.push_back(rows++);
        int a = 0;
        for (zd_list_node* an = zd_list_first(group->actions); an; an = an->next, a++) {
            auto* action = static_cast<const zd_action_description*>(an->data);
            char value[1024];
            std::snprintf(value, sizeof value, "%d %d", g, a);
            zd_widget_ilist_append(list, nullptr, tr(action->name), func, data, value);
            rows++;
        }
    }
    zd_widget_ilist_go(list);
    return headers;
}

bool has_fixed_params(const zd_action_description* a)
{
    return !blank(a->fixed_params);
}

ActionPosition action_find(const char* action, const char* params)
{
    // Not reset per group: after a group of 3 actions the next group starts at position 3.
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
            // Without parameters, the first action of the command that has no fixed ones is
            // returned at once. With parameters, such an action is only remembered, because a
            // later one in the group may have exactly these fixed.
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

int action_row(const std::vector<int>& headers, int position)
{
    if (position < 0)
        return -1;
    int r = position;
    // Headers must be ascending, as each is compared with the row already shifted by those before
    // it. With headers 0 and 4, position 3 becomes 4, then 5.
    for (int h : headers)
        if (h <= r)
            r++;
    return r;
}

const char* example_text(const zd_action_description* a)
{
    return blank(a->example_params) ? tr("<None>") : a->example_params;
}

namespace {

// A binding's string field takes `text`, or none; it keeps its reference
// when it holds that text already.
void store(const char** field, const char* text)
{
    // If either side is null, they are equal only when both are; null and "" differ. Returning
    // here also keeps a `text` that is the field's own string from being released before it is
    // added again.
    if (*field && text ? std::strcmp(*field, text) == 0 : *field == text)
        return;
    zd_stringshare_del(*field);
    *field = zd_stringshare_add(text);
}

}  // namespace

bool action_store(const char* value, const char* text, const char** action, const char** params)
{
    ActionRef ref = action_lookup(value);
    if (!ref.action)
        return false;
    const zd_action_description* a = ref.action;
    store(action, a->command);
    // The "<None>" comparison uses the translated text, since that is what example_text hands out.
    if (has_fixed_params(a))
        text = a->fixed_params;
    else if (text && ((!blank(a->example_params) && std::strcmp(text, a->example_params) == 0) ||
                      std::strcmp(text, tr("<None>")) == 0))
        text = nullptr;  // still the example: no parameters of its own
    store(params, text);
    return true;
}

}  // namespace zdm
