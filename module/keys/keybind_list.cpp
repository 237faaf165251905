// Order, labels and grouping of the key binding list.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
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

// What a binding sorts by, taken once per rebuild: fewer modifiers first,
// then the smaller modifier set, then the shorter key (`rank` holds the
// three, in that order of weight), then the shell's comparison of the keys.
// `prefix` holds the key's first eight bytes, most significant first and
// padded with zeros, so it orders as the comparison of the keys would;
// keys that differ there are ordered without reading them again.
struct KeyOrder {
    uint64_t rank;
    uint64_t prefix;
    const char* key;
};

KeyOrder key_order(const key_binding& b)
{
    uint64_t bits = std::popcount(b.modifiers & modifier_bits);
    size_t size = b.key ? std::strlen(b.key) : 0;
    uint64_t length = std::min<uint64_t>(size, 0xfffffff);
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; i++)
        prefix = prefix << 8 | (i < size ? static_cast<unsigned char>(b.key[i]) : 0u);
    return {bits << 60 | uint64_t{b.modifiers} << 28 | length, prefix, b.key};
}

int keybind_compare(const KeyOrder& a, const KeyOrder& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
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
