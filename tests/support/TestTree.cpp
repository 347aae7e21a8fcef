// Compiled by each build tree for its own test programs (never shared with
// another tree, see TestTree.h).
#include "TestTree.h"

namespace cq::test {

const char *BuildTree()
{
    return CQ_BUILD_TREE;
}

bool RunsSanitized()
{
#if defined(CQ_SANITIZED)
    return true;
#else
    return false;
#endif
}

} // namespace cq::test
