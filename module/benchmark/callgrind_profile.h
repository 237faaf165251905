// What a callgrind profile of instructions says about where they were
// spent, by shared object: the instructions each object's own code ran,
// and what each call from one object into another cost with everything it
// ran below it.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <utility>

namespace zdb {

struct ObjectCosts {
    // Instructions run in each object's own code, by the object's path.
    std::map<std::string, long long> self;
    // Instructions run in calls from the code of one object (first) into
    // another (second), everything below each call included.
    std::map<std::pair<std::string, std::string>, long long> calls;
    long long total = 0;  // every instruction collected
};

// Reads a profile written by callgrind with the single event Ir (its
// default). False, with the reason in `why`, for text that is no such
// profile.
bool read_callgrind_profile(std::istream& in, ObjectCosts& costs, std::string& why);

}  // namespace zdb
