#include "live_set.h"

#include <algorithm>
#include <functional>

namespace zdh {

namespace {

uint32_t hash_of(std::string_view line)
{
    return static_cast<uint32_t>(std::hash<std::string_view>{}(line));
}

}  // namespace

LiveSet::Line* LiveSet::lookup(std::string_view line)
{
    Line* l = nullptr;
    if (cursor_ < placed_.size()) {
        Line& next = lines_[placed_[cursor_]];
        if (next.size == line.size() && std::string_view(text_).substr(next.begin, next.size) == line)
            l = &next;
    }
    if (!l)
        l = find(line, hash_of(line));
    if (l)
        cursor_ = l->placed_at + size_t{1};
    return l;
}

LiveSet::Line* LiveSet::find(std::string_view line, uint32_t hash)
{
    if (table_.empty())
        return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask; table_[i]; i = (i + 1) & mask) {
        if (table_[i] >> 32 != hash)
            continue;
        Line& l = lines_[(table_[i] & 0xffffffffu) - 1];
        if (std::string_view(text_).substr(l.begin, l.size) == line)
            return &l;
    }
    return nullptr;
}

void LiveSet::index(uint32_t hash, uint32_t number)
{
    const size_t mask = table_.size() - 1;
    size_t i = hash & mask;
    while (table_[i])
        i = (i + 1) & mask;
    table_[i] = Slot{hash} << 32 | (Slot{number} + 1);
}

void LiveSet::place(uint32_t number, std::string_view line)
{
    lines_[number].begin = text_.size();
    lines_[number].placed_at = static_cast<uint32_t>(placed_.size());
    text_.append(line);
    placed_.push_back(number);
}

// Copies the lines in use, in the order they lie, to the spare buffers: of
// the placements in placed_, only the one each line still points at is
// kept. The buffers then swap and keep their memory, with room for every
// line to move once more, so the next round of binding again neither
// grows nor allocates them.
void LiveSet::squeeze()
{
    spare_text_.clear();
    spare_text_.reserve(2 * (text_.size() - gaps_));
    spare_placed_.clear();
    spare_placed_.reserve(2 * lines_.size());
    for (size_t i = 0; i < placed_.size(); i++) {
        Line& l = lines_[placed_[i]];
        if (l.placed_at == i) {
            spare_text_.append(text_, l.begin, l.size);
            l.begin = spare_text_.size() - l.size;
            l.placed_at = static_cast<uint32_t>(spare_placed_.size());
            spare_placed_.push_back(placed_[i]);
        }
    }
    text_.swap(spare_text_);
    placed_.swap(spare_placed_);
    cursor_ = placed_.size();
    gaps_ = 0;
}

void LiveSet::add(std::string_view line)
{
    Line* l = lookup(line);
    if (!l) {
        const uint32_t hash = hash_of(line);
        if ((lines_.size() + 1) * 2 > table_.size()) {
            std::vector<Slot> old(std::max<size_t>(64, table_.size() * 2));
            old.swap(table_);
            for (Slot s : old)
                if (s)
                    index(static_cast<uint32_t>(s >> 32), static_cast<uint32_t>((s & 0xffffffffu) - 1));
        }
        const auto number = static_cast<uint32_t>(lines_.size());
        index(hash, number);
        lines_.push_back(Line{0, static_cast<uint32_t>(line.size()), 0, 0});
        place(number, line);
        cursor_ = placed_.size();
        l = &lines_.back();
    } else if (l->count == 0 && l->begin + l->size != text_.size()) {
        // Bound again: moves after the lines bound before it.
        gaps_ += l->size;
        place(static_cast<uint32_t>(l - lines_.data()), line);
        if (gaps_ > 4096 && gaps_ * 2 >= text_.size())
            squeeze();
    }
    l->count++;
    bound_++;
}

bool LiveSet::del(std::string_view line)
{
    Line* l = lookup(line);
    if (!l || l->count == 0)
        return false;
    l->count--;
    bound_--;
    return true;
}

std::vector<std::string> LiveSet::sorted() const
{
    std::vector<std::string> v;
    v.reserve(bound_);
    for (const Line& l : lines_)
        v.insert(v.end(), static_cast<size_t>(l.count), text_.substr(l.begin, l.size));
    std::sort(v.begin(), v.end());
    return v;
}

void LiveSet::clear()
{
    *this = LiveSet();  // gives back the buffers' memory too
}

}  // namespace zdh
