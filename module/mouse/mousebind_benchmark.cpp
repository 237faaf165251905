// Opens the mouse bindings dialog on N mouse and N wheel bindings (copying
// and sorting both lists, filling the binding list), chooses every row
// once, applies and closes, in the headless host. Each round starts from
// the same unsorted configuration. Part of the dialogs' benchmark
// program (module/keys).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host.h"

namespace {

struct Action {
    const char* action;
    const char* params;
};

const Action actions[] = {
    {"window_move", nullptr},   {"menu_show", "clients"},       {"desk_linear_flip_by", "-1"},
    {"exec", "xterm"},          {"no_such_action", "x"},         {"window_close", nullptr},
};

void fill_config(int n)
{
    for (int i = 0; i < n; i++) {
        const Action& a = actions[i % std::size(actions)];
        zdh::config_add_mouse(i % 10, (i * 37) % 256, (i * 7) % 16, a.action, a.params);
        zdh::config_add_wheel(i % 10, (i * 11) % 5 - 1, (i % 2 ? 1 : -1) * (1 + i % 3), (i * 5) % 16,
                              a.action, a.params);
    }
}

void start(int n)
{
    zdh::reset();
    std::string why;
    if (!zdh::load_module(MOUSEBIND_BENCH_MODULE, why) || !zdh::module_init()) {
        std::fprintf(stderr, "cannot start the module: %s\n", why.c_str());
        std::exit(1);
    }
    fill_config(n);
    zdh::record_calls(false);  // the host's record of calls is no part of the dialog
}

void MouseDialogOpenChooseEveryRowApply(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        start(n);
        state.ResumeTiming();

        zd_config_dialog* cfd = zdh::open_item("keyboard_and_mouse/mouse_bindings");
        zd_widget* list = zdh::ilists(cfd).at(0);
        int rows = zd_widget_ilist_count(list);
        for (int r = 0; r < rows; r++)
            zdh::choose(list, r);
        zdh::apply(cfd);
        zdh::close(cfd);

        state.PauseTiming();
        if (!zdh::errors().empty()) {
            state.SkipWithError(zdh::errors().front().c_str());
            break;
        }
        zdh::module_shutdown();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * 2 * n);
    zdh::reset();
}

BENCHMARK(MouseDialogOpenChooseEveryRowApply)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
