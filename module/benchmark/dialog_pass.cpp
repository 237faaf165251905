/*
 * Collects passes in a function-local static, so registering from another file's static
 * initialiser finds it constructed.
 */
#include "dialog_pass.h"

namespace zdb {

static std::vector<DialogPass>& passes()
{
    static std::vector<DialogPass> list;
    return list;
}

bool register_pass(const DialogPass& pass)
{
    passes().push_back(pass);
    return true;
}

const std::vector<DialogPass>& registered_passes()
{
    return passes();
}

}  // namespace zdb
