// Order, labels and grouping of the key binding list.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "keybind_dialog.h"
#include "translate.h"

namespace zdm {

namespace {

constexpr unsigned modifier_bits = ZD_BINDING_MODIFIER_SHIFT | ZD_BINDING_MODIFIER_CTRL |
                                   ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN;
// Labels and headers fit a 256-byte buffer.
constexpr size_t text_limit = 255;

// The set modifiers, always in the order CTRL, ALT, SHIFT, WIN.
const ModifierName modifier_names[4] = {
    {ZD_BINDING_MODIFIER_CTRL, N_("CTRL")},
    {ZD_BINDING_MODIFIER_ALT, N_("ALT")},
    {ZD_BINDING_MODIFIER_SHIFT, N_("SHIFT")},
    {ZD_BINDING_MODIFIER_WIN, N_("WIN")},
};

// What a binding sorts by, taken once per rebuild.
struct KeyOrder {
    int bits;  // how many of the four modifiers are set
    unsigned modifiers;
    size_t length;
    const char* key;
};

KeyOrder key_order(const key_binding& b)
{
    return {std::popcount(b.modifiers & modifier_bits), b.modifiers, b.key ? std::strlen(b.key) : 0, b.key};
}

// Fewer modifiers first, then the smaller modifier set, then the shorter
// key, then the shell's comparison of the keys.
int keybind_compare(const KeyOrder& a, const KeyOrder& b)
{
    if (a.bits != b.bits)
        return a.bits < b.bits ? -1 : 1;
    if (a.modifiers != b.modifiers)
        return a.modifiers < b.modifiers ? -1 : 1;
    if (a.length != b.length)
        return a.length < b.length ? -1 : 1;
    return zd_util_strcmp(a.key, b.key);
}

// Cut to what a 256-byte buffer holds.
void bound(std::string& s)
{
    if (s.size() > text_limit)
        s.resize(text_limit);
}

// The label of a binding of `key` whose modifiers read `mods`.
void label_into(std::string& s, const std::string& mods, const char* key)
{
    s = mods;
    if (!blank(key)) {
        if (!s.empty())
            s += " + ";
        s += static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        s += key + 1;
    }
    if (s.empty())
        s = tr("<None>");
    bound(s);
}

}  // namespace

std::string keybind_label(const key_binding* b)
{
    std::string s;
    label_into(s, modifier_text(b->modifiers, modifier_names, true), b->key);
    return s;
}

void keybind_dialog_data::rebuild()
{
    Rows rows(*this);
    zd_widget_ilist_go(binding_list);
    sort_records(key_bindings, key_order, keybind_compare);
    // The bindings come grouped by their modifier sets: each group's header
    // and modifier text are made once.
    long previous = -1;  // no modifier set yet
    std::string mods, text;
    for (const KeyBinding& b : key_bindings) {
        if (static_cast<long>(b->modifiers) != previous) {
            previous = b->modifiers;
            mods = modifier_text(b->modifiers, modifier_names, true);
            text = mods.empty() ? tr("Single key") : mods;
            bound(text);
            rows.header(text.c_str());
        }
        label_into(text, mods, b->key);
        rows.binding(nullptr, text.c_str(), 'k');
    }
}

}  // namespace zdm
