// An owned reference into the shell's shared-string pool.
#pragma once

#include <cstring>
#include <utility>

#include "zandle.h"

namespace zdm {

class SharedString {
public:
    SharedString() = default;
    // A new reference to the pooled copy of `text` (none for none).
    explicit SharedString(const char* text) : s_(zd_stringshare_add(text)) {}
    // One more reference to a string that is pooled already.
    static SharedString ref(const char* shared)
    {
        SharedString s;
        s.s_ = zd_stringshare_ref(shared);
        return s;
    }
    SharedString(const SharedString&) = delete;
    SharedString& operator=(const SharedString&) = delete;
    SharedString(SharedString&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    SharedString& operator=(SharedString&& o) noexcept
    {
        if (this != &o) {
            reset();
            s_ = std::exchange(o.s_, nullptr);
        }
        return *this;
    }
    ~SharedString() { reset(); }

    void reset()
    {
        zd_stringshare_del(s_);
        s_ = nullptr;
    }
    const char* get() const { return s_; }
    bool empty() const { return !s_ || !*s_; }
    // The field itself, for a widget that replaces the reference it holds
    // (an icon list writes its chosen row's value here).
    const char** slot() { return &s_; }

private:
    const char* s_ = nullptr;
};

// True when the string is missing or has no characters.
inline bool blank(const char* s)
{
    return !s || !*s;
}

// Equality where a missing string equals "".
inline bool same_text(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

}  // namespace zdm
