// The shell's action groups as the key and mouse dialogs use them: the
// action list's rows, its "%d %d" row values, and finding the action a
// binding runs.
#pragma once

#include <string>
#include <vector>

#include "zandle.h"

namespace zdm {

struct ActionRef {
    const zd_action_group* group = nullptr;
    const zd_action_description* action = nullptr;
};

// The group and action a "%d %d" row value names; both none unless both
// exist. Groups count from 0, groups without actions included.
ActionRef action_lookup(const char* value);

// Refills `list` with one header per group that has actions and one row
// per action carrying "%d %d" (group number, action number) and `func`.
// Returns the numbers of the header rows.
std::vector<int> action_list_fill(zd_canvas* canvas, zd_widget* list, zd_ilist_cb func, void* data);

struct ActionPosition {
    int group = -1;
    int position = -1;  // over all groups, headers not counted
};

// The action a binding of `action` with `params` runs. An action with the
// same fixed parameters wins at once; an action of the command without
// fixed parameters is the candidate of its group (the last one counts),
// and a group that has a candidate ends the search. Missing strings count
// as "". (-1, -1) when nothing matches.
ActionPosition action_find(const char* action, const char* params);

// The row of the action list that shows the action at `position` (the
// headers before it counted, as `action_list_fill` returned them); -1 for -1.
int action_row(const std::vector<int>& headers, int position);

// True when the action has fixed parameters.
bool has_fixed_params(const zd_action_description* a);

// What the parameters entry shows when the binding has none of its own:
// the action's example parameters, or "<None>".
const char* example_text(const zd_action_description* a);

// Gives a binding the action of the action row `value` and its parameters:
// the action's fixed ones, else the entry's `text` unless that is still the
// example text or "<None>". A field that already holds its new text keeps
// its reference; another one is released. False, with nothing changed,
// when `value` names no action.
bool action_store(const char* value, const char* text, const char** action, const char** params);

}  // namespace zdm
