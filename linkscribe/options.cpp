/*
 * Turns the command line into an Options value through GLib's option parser. The entry table
 * points straight at the fields of a local Options, so parsing fills them in place, and a failed
 * parse discards that object and hands back only the message.
 */
#include "options.h"

#include <memory>

namespace {

struct ContextFree {
    void operator()(GOptionContext* c) const { g_option_context_free(c); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

}  // namespace

std::optional<Options> parse_options(int& argc, char**& argv, std::string& error)
{
    Options options;
    // The reversed flag stores FALSE, so repeating -n still means foreground.
    const GOptionEntry entries[] = {
        {"nodaemon", 'n', G_OPTION_FLAG_REVERSE, G_OPTION_ARG_NONE, &options.run_in_background,
         "Don't run as daemon in background", nullptr},
        {"debug", 'd', 0, G_OPTION_ARG_NONE, &options.enable_debug,
         "Enable debug information output", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };

    std::unique_ptr<GOptionContext, ContextFree> context(g_option_context_new(nullptr));
    g_option_context_add_main_entries(context.get(), entries, nullptr);

    GError* raw_error = nullptr;
    bool parsed = g_option_context_parse(context.get(), &argc, &argv, &raw_error);
    // Owned before the result is checked, so the error is freed on either return.
    std::unique_ptr<GError, ErrorFree> owned_error(raw_error);
    if (!parsed) {
        error = owned_error ? owned_error->message : "An unknown error occurred";
        return std::nullopt;
    }
    return options;
}
