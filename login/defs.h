// Site settings from the definitions file /etc/login.defs: read once, on the
// first request, into a fixed table of known keys; answered by type with a
// default supplied by the caller.
#pragma once

#include <cstdint>
#include <cstdio>

// The value of `key`, or null when the file did not set it. The text stays
// owned by the table.
const char* def_string(const char* key);
// True exactly when the value is "yes" in any letter case.
bool def_bool(const char* key);
// The value as a signed 32-bit number; `fallback` when unset, or (after a
// message on standard error) when the value does not convert.
long def_long(const char* key, long fallback);
// Like def_long, but a negative value is refused like a bad one.
long def_count(const char* key, long fallback);

// Stores a copy of `text` as the value of `key`: 0, or -1 for an unknown key
// or when memory runs out (the old value is kept then).
int store_def(const char* key, const char* text);

// A whole-text signed conversion with automatic base (0x.. hexadecimal, 0..
// octal) that fits a signed 32-bit number.
bool parse_long(const char* text, long* out);
// The same rules, for a value in 0 to 4294967295.
bool parse_ulong32(const char* text, uint32_t* out);

// Replaces every setting with those of the definitions text in `file`, read
// line by line (a line longer than 1023 characters counts as several). The
// first request then reads no file. False on a read error, with errno set.
bool read_login_defs(std::FILE* file);

// The definitions file read by the first request.
inline constexpr const char* login_defs_path = "/etc/login.defs";
