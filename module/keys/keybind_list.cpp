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
    {ZD_BINDING_MODIFIER_CTRL, "CTRL"},
    {ZD_BINDING_MODIFIER_ALT, "ALT"},
    {ZD_BINDING_MODIFIER_SHIFT, "SHIFT"},
    {ZD_BINDING_MODIFIER_WIN, "WIN"},
};

std::string bounded(std::string s)
{
    if (s.size() > text_limit)
        s.resize(text_limit);
    return s;
}

}  // namespace

int keybind_compare(const key_binding* a, const key_binding* b)
{
    int na = std::popcount(a->modifiers & modifier_bits);
    int nb = std::popcount(b->modifiers & modifier_bits);
    if (na != nb)
        return na < nb ? -1 : 1;
    if (a->modifiers != b->modifiers)
        return a->modifiers < b->modifiers ? -1 : 1;
    size_t la = a->key ? std::strlen(a->key) : 0;
    size_t lb = b->key ? std::strlen(b->key) : 0;
    if (la != lb)
        return la < lb ? -1 : 1;
    int c = zd_util_strcmp(a->key, b->key);
    return (c > 0) - (c < 0);
}

std::string keybind_label(const key_binding* b)
{
    std::string s = modifier_text(b->modifiers, modifier_names, true);
    if (!blank(b->key)) {
        if (!s.empty())
            s += " + ";
        s += static_cast<char>(std::toupper(static_cast<unsigned char>(b->key[0])));
        s += b->key + 1;
    }
    return bounded(s.empty() ? tr("<None>") : s);
}

std::string keybind_header(unsigned modifiers)
{
    std::string s = modifier_text(modifiers, modifier_names, true);
    return bounded(s.empty() ? tr("Single key") : s);
}

void keybind_dialog_data::rebuild()
{
    Rows rows(*this);
    zd_widget_ilist_go(binding_list);
    std::stable_sort(key_bindings.begin(), key_bindings.end(),
                     [](const KeyBindingPtr& a, const KeyBindingPtr& b) { return keybind_compare(a.get(), b.get()) < 0; });
    long previous = -1;  // no modifier set yet
    for (const KeyBindingPtr& b : key_bindings) {
        if (static_cast<long>(b->modifiers) != previous) {
            rows.header(keybind_header(b->modifiers).c_str());
            previous = b->modifiers;
        }
        rows.binding(nullptr, keybind_label(b.get()).c_str(), 'k');
    }
}

}  // namespace zdm
