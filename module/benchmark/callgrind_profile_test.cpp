// Reading a callgrind profile by object, and which of its instructions are
// the plug-in's own: a small profile in callgrind's compressed form, where
// a name is defined once as "(id) name" and named again as "(id)", a call
// into the caller's own object names no object, and positions may be
// relative.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "callgrind_profile.h"
#include "plugin_instructions.h"

namespace {

const char profile[] = R"(# callgrind format
version: 1
creator: callgrind-3.19.0
positions: line
events: Ir
summary: 599

ob=(1) /b/lib/module.so
fl=(1) ???
fn=(1) zdm::BindingDialog::rebuild()
0 100
cob=(2) /usr/lib/x86_64-linux-gnu/libc.so.6
cfi=(2) ./malloc/malloc.c
cfn=(2) malloc
calls=2 0
0 50
cob=(3) /b/lib/libzdhost.so
cfi=(3) ???
cfn=(3) zd_widget_ilist_append
calls=1 0
0 400
cfi=(1)
cfn=(4) zdm::row_chosen(void*)
calls=1 0
0 30
+2 7
* 3
cob=(4) /usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2
cfi=(4) ???
cfn=(5) _dl_runtime_resolve_xsave
calls=1 0
0 20

fn=(4)
0 30

ob=(3)
fl=(3)
fn=(3)
0 380
cob=(2)
cfi=(2)
cfn=(6) free
calls=1 0
0 9
cob=(1)
cfi=(1)
cfn=(4)
calls=1 0
0 30

ob=(2)
fl=(2)
fn=(2)
0 50
fn=(6)
0 9

ob=(4)
fl=(4)
fn=(5)
0 20
)";

TEST(CallgrindProfile, CostsByObjectAndThePluginsShare)
{
    std::istringstream in(profile);
    zdb::ObjectCosts costs;
    std::string why;
    ASSERT_TRUE(zdb::read_callgrind_profile(in, costs, why)) << why;
    const std::string module = "/b/lib/module.so", libc = "/usr/lib/x86_64-linux-gnu/libc.so.6",
                      host = "/b/lib/libzdhost.so", loader = "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2";
    EXPECT_EQ(costs.self[module], 140);
    EXPECT_EQ(costs.self[host], 380);
    EXPECT_EQ(costs.self[libc], 59);
    EXPECT_EQ(costs.self[loader], 20);
    EXPECT_EQ(costs.total, 599);
    EXPECT_EQ((costs.calls[{module, libc}]), 50);
    EXPECT_EQ((costs.calls[{module, host}]), 400);
    EXPECT_EQ((costs.calls[{module, loader}]), 20);
    EXPECT_EQ((costs.calls[{host, libc}]), 9);
    EXPECT_EQ((costs.calls[{host, module}]), 30);
    EXPECT_EQ(costs.calls.count({module, module}), 0u);  // inside its own object
    // Its own code and the C library's malloc; not the stand-in's append,
    // the free the stand-in called, or the loader.
    EXPECT_EQ(zdb::plugin_instructions(costs), 140 + 50);
}

TEST(CallgrindProfile, TextThatIsNoProfileOfInstructionsIsRefused)
{
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"other events", "events: Ir Dr\nob=(1) m.so\nfn=(1) f\n0 1 2\n"},
        {"no events line", "ob=(1) m.so\nfn=(1) f\n0 1\n"},
        {"an object named before it is defined", "events: Ir\nob=(2)\nfn=(1) f\n0 1\n"},
        {"a count that is no number", "events: Ir\nob=(1) m.so\nfn=(1) f\n0 x\n"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        zdb::ObjectCosts costs;
        std::string why;
        EXPECT_FALSE(zdb::read_callgrind_profile(in, costs, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

}  // namespace
