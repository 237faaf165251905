// Opens the hardware-event bindings dialog on N bindings, chooses every
// binding row once (which chooses its action row and shows its
// parameters), applies and closes, in the headless host. Part of the
// dialogs' benchmark program (module/benchmark).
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

// Fixed, editable and unknown actions, and a binding without one.
const Action actions[] = {
    {"suspend", nullptr},  {"dim_screen", nullptr},   {"backlight", "40"},
    {"exec", "xterm"},     {"no_such_action", "x"},   {nullptr, nullptr},
};

bool prepare(int n)
{
    zdh::reset();
    std::string why;
    if (!zdh::load_module(ACPIBIND_BENCH_MODULE, why) || !zdh::module_init()) {
        std::fprintf(stderr, "cannot start %s: %s\n", ACPIBIND_BENCH_MODULE, why.c_str());
        return false;
    }
    // Every event type, known and unknown, with the statuses that name the
    // adapter and lid events.
    for (int i = 0; i < n; i++) {
        const Action& a = actions[i % std::size(actions)];
        zdh::config_add_acpi(0, i % 22, (i / 22) % 4, a.action, a.params);
    }
    zdh::record_calls(false);  // the host's record of calls is no part of the dialog
    return true;
}

void pass()
{
    zd_config_dialog* cfd = zdh::open_item("keyboard_and_mouse/acpi_bindings");
    zd_widget* list = zdh::ilists(cfd).front();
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
    zdb::register_pass({"AcpiDialogOpenChooseEveryRowApply", 1, prepare, pass, finish});

void AcpiDialogOpenChooseEveryRowApply(benchmark::State& state)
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

BENCHMARK(AcpiDialogOpenChooseEveryRowApply)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int n : zdb::kSizes)
            b->Arg(n);
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace
