// Opens the key bindings dialog on N bindings, chooses every binding row
// once and applies, in the headless host. The work per row must not grow
// with N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "dialog_pass.h"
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

void pass()
{
    zd_config_dialog* cfd = zdh::open_item("keyboard_and_mouse/key_bindings");
    zd_widget* list = zdh::ilists(cfd).front();
    int rows = zd_widget_ilist_count(list);
    for (int r = 0; r < rows; r++)
        if (!zd_widget_ilist_nth_is_header(list, r))
            zdh::choose(list, r);
    zdh::apply(cfd);
    zdh::close(cfd);
}

// The first pass after loading does what later ones do not: it sorts the
// bindings, which later passes find in order, and faults in the memory the
// dialog first takes. Timed, it would weigh on each size by one pass in as
// many as the library runs (one in some 600 at 1,000 bindings, one in 15
// at 32,000), so it runs here, before the timing starts.
bool prepare(int n)
{
    zdh::reset();
    std::string why;
    if (!zdh::load_module(KEYBIND_BENCH_MODULE, why) || !zdh::module_init()) {
        std::fprintf(stderr, "cannot start %s: %s\n", KEYBIND_BENCH_MODULE, why.c_str());
        return false;
    }
    for (int i = 0; i < n; i++) {
        const auto& c = commands[i % std::size(commands)];
        std::string key = "key" + std::to_string(i);
        zdh::config_add_key(9, static_cast<unsigned>(i % 16), key.c_str(), c[0], c[1]);
    }
    zdh::record_calls(false);  // the host's record of calls is no part of the dialog
    pass();
    return true;
}

void finish()
{
    zdh::module_shutdown();
    zdh::reset();
}

[[maybe_unused]] const bool registered =
    zdb::register_pass({"KeyDialogOpenChooseEveryRowApply", 1, prepare, pass, finish});

void KeyDialogOpenChooseEveryRowApply(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    if (!prepare(n)) {
        state.SkipWithError("module not loaded");
        return;
    }
    for (auto _ : state) {
        pass();
        if (!zdh::errors().empty()) {
            state.SkipWithError(zdh::errors().front().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    finish();
}

BENCHMARK(KeyDialogOpenChooseEveryRowApply)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : zdb::kSizes)
            b->Arg(n);
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace
