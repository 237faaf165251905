// Opens the key bindings dialog on N bindings, chooses every binding row
// once and applies, in the headless host. The work per row must not grow
// with N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host.h"

namespace {

const char* const commands[][2] = {
    {"window_close", nullptr},
    {"menu_show", "main"},
    {"exec", "Vexil"},
    {"desk_linear_flip_to", "3"},
    {"window_maximized_toggle", "default vertical"},
    {"no_such_command", "x"},
};

bool load()
{
    zdh::reset();
    std::string why;
    if (!zdh::load_module(KEYBIND_BENCH_MODULE, why) || !zdh::module_init()) {
        std::fprintf(stderr, "cannot start %s: %s\n", KEYBIND_BENCH_MODULE, why.c_str());
        return false;
    }
    return true;
}

void KeyDialogOpenChooseEveryRowApply(benchmark::State& state)
{
    if (!load()) {
        state.SkipWithError("module not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; i++) {
        const auto& c = commands[i % std::size(commands)];
        std::string key = "key" + std::to_string(i);
        zdh::config_add_key(9, static_cast<unsigned>(i % 16), key.c_str(), c[0], c[1]);
    }
    zdh::record_calls(false);  // the host's record of calls is no part of the dialog
    auto pass = [] {
        zd_config_dialog* cfd = zdh::open_item("keyboard_and_mouse/key_bindings");
        zd_widget* list = zdh::ilists(cfd).front();
        int rows = zd_widget_ilist_count(list);
        for (int r = 0; r < rows; r++)
            if (!zd_widget_ilist_nth_is_header(list, r))
                zdh::choose(list, r);
        zdh::apply(cfd);
        zdh::close(cfd);
    };
    // The first pass after loading does what later ones do not: it sorts
    // the bindings, which later passes find in order, and faults in the
    // memory the dialog first takes. Timed, it would weigh on each size by
    // one pass in as many as the library runs (one in some 600 at 1,000
    // bindings, one in 15 at 32,000), so it runs before the timing starts.
    pass();
    for (auto _ : state) {
        pass();
        if (!zdh::errors().empty()) {
            state.SkipWithError(zdh::errors().front().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    zdh::module_shutdown();
    zdh::reset();
}

BENCHMARK(KeyDialogOpenChooseEveryRowApply)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
