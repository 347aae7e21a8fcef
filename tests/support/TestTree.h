#pragma once

#include <QString>

// What a test program knows of the build tree it was linked in. The tests'
// compiled code may be shared by two trees (the sanitized tree links the CI
// tree's), so whatever differs between them is kept in one small file each
// tree compiles for itself (TestTree.cpp), never in the shared code.
namespace cq::test {

// The top folder of the build tree this test program belongs to.
const char *BuildTree();

// Whether this test program runs under AddressSanitizer and
// UndefinedBehaviorSanitizer, whose own work and memory a test of time or of
// memory use allows for.
bool RunsSanitized();

// A program built in this test program's tree, named by its path below the
// tree's top folder (the build passes that path, see tests/CMakeLists.txt).
inline QString BuiltProgram(const char *pathInTree)
{
    return QString::fromLocal8Bit(BuildTree()) + QLatin1Char('/') + QString::fromLocal8Bit(pathInTree);
}

} // namespace cq::test
