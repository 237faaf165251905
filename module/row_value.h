// Row values name what a row stands for: a letter and a decimal index
// ("k3", "w0") or a bare index ("12"). The module writes every one of
// them, so a value of any other form names nothing.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>

namespace zdm {

// The index written at the start of `digits`; none when there is none.
inline std::optional<size_t> parse_index(const char* digits)
{
    size_t i = 0;
    auto [end, ec] = std::from_chars(digits, digits + std::strlen(digits), i);
    if (ec != std::errc() || end == digits)
        return std::nullopt;
    return i;
}

// The index of a value that begins with `letter`; none for another value.
inline std::optional<size_t> parse_index(const char* value, char letter)
{
    if (!value || value[0] != letter)
        return std::nullopt;
    return parse_index(value + 1);
}

}  // namespace zdm
