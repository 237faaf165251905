/*
 * Reads a script line by line and plays each line as one step against the host: loading
 * configuration, opening dialogs, working their widgets, sending input and printing state. A line
 * is split into words, the first word picks an entry in a shared table of steps, and the entry's
 * function gets the rest once their number has been checked. Steps share the class name of the
 * current dialog, set by "open" or "dialog", and a failure text that the line runner reports with
 * the line number. The first failing line ends the script.
 */
#include "script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>

#include "host.h"
#include "svg_drawing.h"

namespace zdh {

// Streams cannot be copied, so the script refers to the caller's two, which must outlive it.
Script::Script(std::ostream& o, std::ostream& e) : out(o), err(e) {}

// The script remembers a class name, not a pointer, so each step looks the dialog up afresh
// instead of reusing a pointer that an earlier close may have made stale.
zd_config_dialog* Script::current() const
{
    return config_dialog(current_class);
}

// Words are separated by white space or quoted. For example, open "a b" "" # note gives three
// words: open, a b and an empty one. A quote opens a quoted word only where a word starts, so a"b
// is one plain word of three characters. On false, words may hold those read before the unclosed
// quote.
bool Script::split(const std::string& line, std::vector<std::string>& words, std::string& why)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            i++;
        // A # starts a comment only where a word could start; inside a word, as in a#b, it is an
        // ordinary character.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            i++;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal, which is how a quote or a
                // backslash gets into a quoted word. There are no other escapes: \n gives the
                // letter n. Outside quotes a backslash has no special meaning.
                if (c == '\\' && i < line.size())
                    c = line[i++];
                word += c;
            }
            if (!closed) {
                why = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        // Pushed even when empty, so "" counts as an argument and differs from leaving it out.
        words.push_back(word);
    }
    return true;
}

// Takes "-" or an empty word for no modifiers, a decimal number for the mask itself, or names
// joined by plus signs in either case, such as ctrl+Shift. On false, mods may already hold the
// bits of the names before the bad one, so callers should drop it.
bool Script::parse_modifiers(const std::string& word, unsigned& mods)
{
    mods = 0;
    if (word == "-" || word.empty())
        return true;
    // The number is read in base ten and its bits are not checked, so "010" means 10 here, while
    // number() below reads it as 8.
    if (std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        mods = static_cast<unsigned>(std::stoul(word));
        return true;
    }
    size_t start = 0;
    // With <= a trailing plus is still examined: for "SHIFT+" the second round starts at 6, the
    // word's length, finds an empty name and rejects the word. With < it would pass as plain
    // SHIFT.
    while (start <= word.size()) {
        size_t plus = word.find('+', start);
        std::string name = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "SHIFT")
            mods |= ZD_BINDING_MODIFIER_SHIFT;
        else if (name == "CTRL")
            mods |= ZD_BINDING_MODIFIER_CTRL;
        else if (name == "ALT")
            mods |= ZD_BINDING_MODIFIER_ALT;
        else if (name == "WIN")
            mods |= ZD_BINDING_MODIFIER_WIN;
        else
            return false;
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    return true;
}

namespace {

// Base 0 lets the prefix choose: "0x1F" is 31, "010" is 8, and a sign is allowed. std::stoi stops
// at the first character that does not fit, so the length check is what rejects "12px". It throws
// for text that is no number or does not fit an int, and both come back as nullopt.
std::optional<int> number(const std::string& word)
{
    try {
        size_t used = 0;
        int n = std::stoi(word, &used, 0);
        if (used == word.size())
            return n;
    } catch (...) {
    }
    return std::nullopt;
}

// "-" stands for a missing string.
const char* optional_text(const std::vector<std::string>& args, size_t i)
{
    // The pointer leads into args, so it is good only while the step's argument list lives. An
    // argument past the end counts as missing, just as "-" does, but an empty one gives "" and not
    // null.
    return i < args.size() && args[i] != "-" ? args[i].c_str() : nullptr;
}

// Returns false in every case, so that a step can record its reason and give up in one statement.
bool fail(Script& s, const std::string& why)
{
    s.failure = why;
    return false;
}

// Reads args[from] up to args[from + n - 1] without a bounds check; the caller must know that they
// exist. In the steps, the argument minimum or a size test ensures that.
bool numbers(Script& s, const std::vector<std::string>& args, size_t from, size_t n, std::vector<int>& v)
{
    v.clear();
    for (size_t i = from; i < from + n; i++) {
        auto x = number(args[i]);
        if (!x)
            return fail(s, "not a number: " + args[i]);
        v.push_back(*x);
    }
    return true;
}

// Modifiers are optional in many steps, so an index past the end means none and is no failure.
bool modifiers_arg(Script& s, const std::vector<std::string>& args, size_t i, unsigned& mods)
{
    mods = 0;
    if (i >= args.size())
        return true;
    if (!Script::parse_modifiers(args[i], mods))
        return fail(s, "not a modifier set: " + args[i]);
    return true;
}

// Records the failure itself when there is no dialog, so a caller that gets null has only to
// return false.
zd_config_dialog* dialog_of(Script& s)
{
    zd_config_dialog* cfd = s.current();
    if (!cfd)
        fail(s, "no dialog is open");
    return cfd;
}

// The text a key composes when no text is given: a printable one-character
// key without Ctrl, Alt or Win gives that character (upper case with Shift).
std::string composed(const std::string& keyname, unsigned mods)
{
    if (keyname.size() != 1 || !std::isprint(static_cast<unsigned char>(keyname[0])) ||
        (mods & (ZD_BINDING_MODIFIER_CTRL | ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN)))
        return "";
    char c = keyname[0];
    // Only letters change: "a" with Shift composes "A", but "1" stays "1" because no keyboard
    // layout is consulted. A test that needs the shifted symbol has to give the text.
    if (mods & ZD_BINDING_MODIFIER_SHIFT)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string(1, c);
}

// A text given as third argument wins over the composed one, even when empty. So key a - "" sends
// the key with no text, while key a sends it with "a".
bool do_key(Script& s, const std::vector<std::string>& args, zd_xwin window)
{
    unsigned mods = 0;
    if (!modifiers_arg(s, args, 1, mods))
        return false;
    std::string text = args.size() > 2 ? args[2] : composed(args[0], mods);
    key(args[0], mods, text.empty() ? nullptr : text.c_str(), window);
    return true;
}

// Builds the table from step word to usage text, least and greatest number of arguments, and
// function. The functions index arguments up to the minimum unchecked, relying on run_line to have
// counted them, so a lowered minimum needs a new check inside. Returning false stops the script;
// an outcome worth recording, such as a disabled button, is printed and returns true so that the
// script goes on.
std::map<std::string, Script::StepInfo> standard_steps()
{
    std::map<std::string, Script::StepInfo> t;
    t["init"] = {"init", 0, 0, [](Script& s, auto&) {
                     s.out << (module_init() ? "init: started\n" : "init: failed\n");
                     return true;
                 }};
    t["save"] = {"save", 0, 0, [](Script& s, auto&) {
                     s.out << "save: " << module_save() << "\n";
                     return true;
                 }};
    t["shutdown"] = {"shutdown", 0, 0, [](Script& s, auto&) {
                         s.out << "shutdown: " << module_shutdown() << "\n";
                         return true;
                     }};
    // The limits here count the kind word and span all four kinds. Each kind then tests its own
    // range, because the number of fields differs; a wrong kind or count falls through to the
    // detailed usage at the end.
    t["config"] = {"config key|mouse|wheel|acpi FIELDS... [ACTION [PARAMS]]", 3, 7,
                   [](Script& s, const std::vector<std::string>& a) {
                       std::vector<int> v;
                       if (a[0] == "key" && a.size() >= 4 && a.size() <= 6) {
                           unsigned mods = 0;
                           if (!numbers(s, a, 1, 1, v) || !modifiers_arg(s, a, 2, mods))
                               return false;
                           // Key, action and parameters may each be "-" or, for the last two, left
                           // out; both reach the host as null.
                           config_add_key(v[0], mods, optional_text(a, 3), optional_text(a, 4), optional_text(a, 5));
                           return true;
                       }
                       if (a[0] == "mouse" && a.size() >= 4 && a.size() <= 6) {
                           unsigned mods = 0;
                           if (!numbers(s, a, 1, 2, v) || !modifiers_arg(s, a, 3, mods))
                               return false;
                           config_add_mouse(v[0], v[1], static_cast<int>(mods), optional_text(a, 4), optional_text(a, 5));
                           return true;
                       }
                       if (a[0] == "wheel" && a.size() >= 5 && a.size() <= 7) {
                           unsigned mods = 0;
                           // A wheel binding has three numbers before its modifiers, one more than
                           // a mouse binding, so modifiers, action and parameters all sit one
                           // place further on.
                           if (!numbers(s, a, 1, 3, v) || !modifiers_arg(s, a, 4, mods))
                               return false;
                           config_add_wheel(v[0], v[1], v[2], static_cast<int>(mods), optional_text(a, 5), optional_text(a, 6));
                           return true;
                       }
                       if (a[0] == "acpi" && a.size() >= 4 && a.size() <= 6) {
                           // An acpi binding has no modifiers, so its action follows the three
                           // numbers directly, at index 4.
                           if (!numbers(s, a, 1, 3, v))
                               return false;
                           config_add_acpi(v[0], v[1], v[2], optional_text(a, 4), optional_text(a, 5));
                           return true;
                       }
                       return fail(s, "config key CONTEXT MODIFIERS KEY [ACTION [PARAMS]] | "
                                      "mouse CONTEXT BUTTON MODIFIERS ... | "
                                      "wheel CONTEXT DIRECTION Z MODIFIERS ... | acpi CONTEXT TYPE STATUS ...");
                   }};
    t["open"] = {"open PATH [PARAMS]", 1, 2, [](Script& s, const std::vector<std::string>& a) {
                     zd_config_dialog* cfd = open_item(a[0], a.size() > 1 ? a[1].c_str() : nullptr);
                     // Opening nothing is a result to print, not a failure, and the current dialog
                     // stays as it was.
                     if (!cfd) {
                         s.out << "open: nothing opened\n";
                         return true;
                     }
                     // The class is taken from the dialog that opened, so the following steps act
                     // on it without a "dialog" step between.
                     s.current_class = config_dialog_class(cfd);
                     s.out << "open: " << s.current_class << "\n";
                     return true;
                 }};
    t["dialog"] = {"dialog CLASS", 1, 1, [](Script& s, const std::vector<std::string>& a) {
                       if (!config_dialog(a[0]))
                           return fail(s, "no open dialog of class " + a[0]);
                       s.current_class = a[0];
                       return true;
                   }};
    t["press"] = {"press LABEL", 1, 1, [](Script& s, const std::vector<std::string>& a) {
                      zd_config_dialog* cfd = dialog_of(s);
                      if (!cfd)
                          return false;
                      zd_widget* b = button(cfd, a[0]);
                      if (!b)
                          return fail(s, "no button " + a[0]);
                      if (!press(b))
                          s.out << "press: \"" << a[0] << "\" is disabled\n";
                      return true;
                  }};
    t["choose"] = {"choose LIST ROW|LABEL", 2, 2, [](Script& s, const std::vector<std::string>& a) {
                       zd_config_dialog* cfd = dialog_of(s);
                       if (!cfd)
                           return false;
                       auto lists = ilists(cfd);
                       auto n = number(a[0]);
                       // The sign is tested before the cast, since a negative number turned into
                       // size_t would become a huge index.
                       if (!n || *n < 0 || *n >= static_cast<int>(lists.size()))
                           return fail(s, "no list " + a[0]);
                       zd_widget* il = lists[static_cast<size_t>(*n)];
                       // A number is taken as a row index first, so a row whose label reads as a
                       // number can be reached only by its index.
                       auto row = number(a[1]);
                       if (!row) {
                           auto all = rows(il);
                           // Headers cannot match a label, and the first match wins. They still
                           // count in the index: with a header, "A" and "B", the label "B" becomes
                           // row 2.
                           auto it = std::find_if(all.begin(), all.end(), [&](const Row& r) {
                               return !r.header && r.label == a[1];
                           });
                           if (it == all.end())
                               return fail(s, "no row labelled " + a[1]);
                           row = static_cast<int>(it - all.begin());
                       }
                       if (!choose(il, *row))
                           s.out << "choose: row " << *row << " cannot be chosen\n";
                       return true;
                   }};
    t["type"] = {"type TEXT", 1, 1, [](Script& s, const std::vector<std::string>& a) {
                     zd_config_dialog* cfd = dialog_of(s);
                     if (!cfd)
                         return false;
                     zd_widget* e = entry(cfd);
                     if (!e)
                         return fail(s, "the dialog has no entry");
                     if (!type(e, a[0]))
                         s.out << "type: the entry is disabled\n";
                     return true;
                 }};
    t["radio"] = {"radio LABEL", 1, 1, [](Script& s, const std::vector<std::string>& a) {
                      zd_config_dialog* cfd = dialog_of(s);
                      if (!cfd)
                          return false;
                      zd_widget* r = radio(cfd, a[0]);
                      if (!r)
                          return fail(s, "no radio " + a[0]);
                      if (!pick(r))
                          s.out << "radio: \"" << a[0] << "\" is disabled\n";
                      return true;
                  }};
    // Same as key-root except for the window: this passes 0, the other the root window.
    t["key"] = {"key NAME [MODIFIERS [TEXT]]", 1, 3,
                [](Script& s, const std::vector<std::string>& a) { return do_key(s, a, 0); }};
    t["key-root"] = {"key-root NAME [MODIFIERS [TEXT]]", 1, 3,
                     [](Script& s, const std::vector<std::string>& a) { return do_key(s, a, root_window()); }};
    t["button"] = {"button NUMBER [MODIFIERS]", 1, 2, [](Script& s, const std::vector<std::string>& a) {
                       std::vector<int> v;
                       unsigned mods = 0;
                       if (!numbers(s, a, 0, 1, v) || !modifiers_arg(s, a, 1, mods))
                           return false;
                       button_press(v[0], mods);
                       return true;
                   }};
    t["release"] = {"release NUMBER [MODIFIERS]", 1, 2, [](Script& s, const std::vector<std::string>& a) {
                        std::vector<int> v;
                        unsigned mods = 0;
                        if (!numbers(s, a, 0, 1, v) || !modifiers_arg(s, a, 1, mods))
                            return false;
                        button_release(v[0], mods);
                        return true;
                    }};
    t["wheel"] = {"wheel DIRECTION Z [MODIFIERS]", 2, 3, [](Script& s, const std::vector<std::string>& a) {
                      std::vector<int> v;
                      unsigned mods = 0;
                      if (!numbers(s, a, 0, 2, v) || !modifiers_arg(s, a, 2, mods))
                          return false;
                      wheel(v[0], v[1], mods);
                      return true;
                  }};
    t["acpi"] = {"acpi TYPE STATUS", 2, 2, [](Script& s, const std::vector<std::string>& a) {
                     std::vector<int> v;
                     if (!numbers(s, a, 0, 2, v))
                         return false;
                     acpi(v[0], v[1]);
                     return true;
                 }};
    t["apply"] = {"apply", 0, 0, [](Script& s, auto&) {
                      zd_config_dialog* cfd = dialog_of(s);
                      if (!cfd)
                          return false;
                      s.out << "apply: " << apply(cfd) << "\n";
                      return true;
                  }};
    // Apply's result is printed but not consulted, so the dialog is closed whatever it returned.
    t["ok"] = {"ok", 0, 0, [](Script& s, auto&) {
                   zd_config_dialog* cfd = dialog_of(s);
                   if (!cfd)
                       return false;
                   s.out << "apply: " << apply(cfd) << "\n";
                   close(cfd);
                   return true;
               }};
    t["close"] = {"close", 0, 0, [](Script& s, auto&) {
                      zd_config_dialog* cfd = dialog_of(s);
                      if (!cfd)
                          return false;
                      close(cfd);
                      return true;
                  }};
    // std::stod throws for text that is no number as well as for one out of range; the catch turns
    // either into an ordinary step failure.
    t["scale"] = {"scale FACTOR", 1, 1, [](Script& s, const std::vector<std::string>& a) {
                      try {
                          set_scale(std::stod(a[0]));
                      } catch (...) {
                          return fail(s, "not a number: " + a[0]);
                      }
                      return true;
                  }};
    t["screen"] = {"screen WIDTH HEIGHT", 2, 2, [](Script& s, const std::vector<std::string>& a) {
                       std::vector<int> v;
                       if (!numbers(s, a, 0, 2, v))
                           return false;
                       set_manager_size(v[0], v[1]);
                       return true;
                   }};
    // The words are joined by single spaces after splitting, so the spacing between them is lost
    // unless the text is quoted, and an unquoted # cuts the rest off.
    t["echo"] = {"echo TEXT...", 0, 64, [](Script& s, const std::vector<std::string>& a) {
                     for (size_t i = 0; i < a.size(); i++)
                         s.out << (i ? " " : "") << a[i];
                     s.out << "\n";
                     return true;
                 }};
    t["print"] = {"print dialog|config|live|registry|host|calls", 1, 1,
                  [](Script& s, const std::vector<std::string>& a) {
                      // The dialog case passes the current dialog on even when it is null, since
                      // print_dialog answers that with "no dialog"; unlike the steps that act on a
                      // dialog, this does not fail.
                      const std::string& what = a[0];
                      if (what == "dialog")
                          s.out << print_dialog(s.current());
                      else if (what == "config")
                          s.out << print_config();
                      else if (what == "live")
                          s.out << print_live();
                      else if (what == "registry")
                          s.out << print_registry();
                      else if (what == "host")
                          s.out << print_host();
                      else if (what == "calls")
                          for (const std::string& c : calls())
                              s.out << c << "\n";
                      else
                          return fail(s, "print what? dialog, config, live, registry, host or calls");
                      return true;
                  }};
    t["draw"] = draw_step();
    return t;
}

}  // namespace

// Built on the first call and then shared by every Script. The reference is not const, so a caller
// can add or replace steps, and the change holds for all scripts in the process.
std::map<std::string, Script::StepInfo>& Script::steps()
{
    static std::map<std::string, StepInfo> table = standard_steps();
    return table;
}

// Checks come in order of dependence: the line must split, the step must exist and the argument
// count must fit before the function runs. Empty and comment-only lines succeed without doing
// anything. Messages go to err, while the output of steps goes to out.
bool Script::run_line(const std::string& line, int number)
{
    std::vector<std::string> words;
    std::string why;
    if (!split(line, words, why)) {
        err << "zdhost: line " << number << ": " << why << "\n";
        return false;
    }
    if (words.empty())
        return true;
    auto it = steps().find(words[0]);
    if (it == steps().end()) {
        err << "zdhost: line " << number << ": unknown step " << words[0] << "\n";
        return false;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    const StepInfo& step = it->second;
    if (args.size() < step.min_args || args.size() > step.max_args) {
        err << "zdhost: line " << number << ": usage: " << step.usage << "\n";
        return false;
    }
    // Cleared first so that a step failing without a reason is reported as "failed" and not with
    // the reason of an earlier step.
    failure.clear();
    bool ok = step.run(*this, args);
    // The module writes its trace lines through stdio; keep them in step order.
    std::fflush(stdout);
    out.flush();
    if (!ok)
        err << "zdhost: line " << number << ": " << (failure.empty() ? "failed" : failure) << "\n";
    return ok;
}

// Gives 0 when the input ran to its end and 1 at the first failing line; later lines are not read.
// Blank and comment lines are counted too, so the number in a message matches the line in the
// script.
int Script::run(std::istream& in)
{
    std::string line;
    int number = 0;
    while (std::getline(in, line))
        if (!run_line(line, ++number))
            return 1;
    return 0;
}

}  // namespace zdh
