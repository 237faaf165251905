// Opens the mouse bindings dialog on N mouse and N wheel bindings (copying
// and sorting both lists, filling the binding list), chooses every row
// once, applies and closes, in the headless host. Each round starts from
// the same unsorted configuration. Part of the dialogs' benchmark
// program (module/benchmark).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "dialog_pass.h"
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

bool prepare(int n)
{
    zdh::reset();
    std::string why;
    if (!zdh::load_module(MOUSEBIND_BENCH_MODULE, why) || !zdh::module_init()) {
        std::fprintf(stderr, "cannot start %s: %s\n", MOUSEBIND_BENCH_MODULE, why.c_str());
        return false;
    }
    fill_config(n);
    zdh::record_calls(false);  // the host's record of calls is no part of the dialog
    return true;
}

void pass()
{
    zd_config_dialog* cfd = zdh::open_item("keyboard_and_mouse/mouse_bindings");
    zd_widget* list = zdh::ilists(cfd).at(0);
    int rows = zd_widget_ilist_count(list);
    for (int r = 0; r < rows; r++)
        zdh::choose(list, r);
    zdh::apply(cfd);
    zdh::close(cfd);
}

void finish()
{
    zdh::module_shutdown();
    zdh::reset();
}

[[maybe_unused]] const bool registered =
    zdb::register_pass({"MouseDialogOpenChooseEveryRowApply", 2, prepare, pass, finish});

void MouseDialogOpenChooseEveryRowApply(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepare(n)) {
            state.SkipWithError("module not loaded");
            break;
        }
        state.ResumeTiming();

        pass();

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
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : zdb::kSizes)
            b->Arg(n);
    })
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
