#include "callgrind_profile.h"

#include <cctype>
#include <charconv>
#include <unordered_map>

namespace zdb {

namespace {

// A name as the profile gives it: "(id) name" defines a short id for the
// name, "(id)" alone names it again, anything else is the name itself.
bool resolve(std::string_view text, std::unordered_map<long, std::string>& names, std::string& name)
{
    if (text.empty() || text.front() != '(') {
        name = text;
        return true;
    }
    const size_t close = text.find(')');
    long id = 0;
    if (close == std::string_view::npos ||
        std::from_chars(text.data() + 1, text.data() + close, id).ptr != text.data() + close)
        return false;
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) {
        auto it = names.find(id);
        if (it == names.end())
            return false;
        name = it->second;
        return true;
    }
    if (rest.front() == ' ')
        rest.remove_prefix(1);
    name = names[id] = rest;
    return true;
}

// The instruction count of a cost line: the number after its position
// ("12", "+3", "-1", "*" or "0x4a0"); a line with no count costs nothing.
bool cost_of(std::string_view line, long long& cost)
{
    const size_t gap = line.find(' ');
    cost = 0;
    if (gap == std::string_view::npos)
        return true;
    std::string_view count = line.substr(gap + 1);
    const size_t end = count.find(' ');
    if (end != std::string_view::npos)
        count = count.substr(0, end);
    return std::from_chars(count.data(), count.data() + count.size(), cost).ptr == count.data() + count.size();
}

bool starts_cost_line(std::string_view line)
{
    const char c = line.front();
    return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '*';
}

}  // namespace

bool read_callgrind_profile(std::istream& in, ObjectCosts& costs, std::string& why)
{
    std::unordered_map<long, std::string> objects;
    std::string object;         // of the function whose lines follow
    std::string callee;         // of the next call, when another object's
    bool callee_given = false;
    bool call_cost_next = false;  // the next cost line is a call's
    bool events_seen = false;
    std::string text;
    long number = 0;
    auto fail = [&](const std::string& what) {
        why = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, text)) {
        number++;
        const std::string_view line(text);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.starts_with("events:")) {
            if (line != "events: Ir")
                return fail("a profile of other events than instructions (Ir)");
            events_seen = true;
        } else if (line.starts_with("ob=")) {
            if (!resolve(line.substr(3), objects, object))
                return fail("an object named before it is defined");
        } else if (line.starts_with("cob=")) {
            if (!resolve(line.substr(4), objects, callee))
                return fail("an object named before it is defined");
            callee_given = true;
        } else if (line.starts_with("calls=")) {
            call_cost_next = true;
        } else if (starts_cost_line(line)) {
            long long cost = 0;
            if (!cost_of(line, cost))
                return fail("a cost line without a count");
            if (call_cost_next) {
                const std::string& to = callee_given ? callee : object;
                if (to != object)
                    costs.calls[{object, to}] += cost;
                call_cost_next = false;
                callee_given = false;
            } else {
                costs.self[object] += cost;
                costs.total += cost;
            }
        }
        // Other lines (files, functions, jumps, the header) change nothing
        // that is counted here.
    }
    if (!events_seen)
        return fail("no events line: not a callgrind profile");
    return true;
}

}  // namespace zdb
