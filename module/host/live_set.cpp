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

void LiveSet::add(std::string_view line)
{
    const uint32_t hash = hash_of(line);
    Line* l = find(line, hash);
    if (!l) {
        if ((lines_.size() + 1) * 2 > table_.size()) {
            std::vector<Slot> old(std::max<size_t>(64, table_.size() * 2));
            old.swap(table_);
            for (Slot s : old)
                if (s)
                    index(static_cast<uint32_t>(s >> 32), static_cast<uint32_t>((s & 0xffffffffu) - 1));
        }
        index(hash, static_cast<uint32_t>(lines_.size()));
        l = &lines_.emplace_back(Line{text_.size(), line.size(), 0});
        text_.append(line);
    }
    l->count++;
    bound_++;
}

bool LiveSet::del(std::string_view line)
{
    Line* l = find(line, hash_of(line));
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
    text_.clear();
    lines_.clear();
    table_.clear();
    bound_ = 0;
}

}  // namespace zdh
