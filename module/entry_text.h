// A malloc'ed string that an entry widget keeps equal to its text.
#pragma once

#include <cstdlib>

namespace zdm {

class EntryText {
public:
    EntryText() : s_(static_cast<char*>(std::calloc(1, 1))) {}
    EntryText(const EntryText&) = delete;
    EntryText& operator=(const EntryText&) = delete;
    ~EntryText() { std::free(s_); }
    const char* get() const { return s_; }
    char** slot() { return &s_; }

private:
    char* s_;
};

}  // namespace zdm
