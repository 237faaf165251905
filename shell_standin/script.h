// The steps a person (or an end-to-end test) gives the headless host: one
// step a line, words separated by blanks, "double quotes" around a word
// with blanks, # to the end of the line a comment.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "zandle.h"

namespace zdh {

class Script {
public:
    Script(std::ostream& out, std::ostream& err);

    // Runs every step; stops at the first that fails. 0 when all ran.
    int run(std::istream& in);
    // Runs one line; false (with a message on err) when it fails.
    bool run_line(const std::string& line, int number);

    // Splits a line into words (quotes and comments as above).
    static bool split(const std::string& line, std::vector<std::string>& words, std::string& why);
    // "6", "CTRL+ALT", "ctrl+shift", "-" or "0" (none).
    static bool parse_modifiers(const std::string& word, unsigned& mods);

    // The dialog that dialog steps act on: the last opened or named one.
    zd_config_dialog* current() const;

    using Step = std::function<bool(Script&, const std::vector<std::string>& args)>;
    struct StepInfo {
        std::string usage;
        size_t min_args;
        size_t max_args;
        Step run;
    };
    // The step table; a dialog with steps of its own adds them here.
    static std::map<std::string, StepInfo>& steps();

    std::ostream& out;
    std::ostream& err;
    std::string failure;  // set by a step that fails
    std::string current_class;
};

}  // namespace zdh
