// Invariants a type states once, checked where its state changes. A broken one
// is a fault of the program, never of its input: the program stops at once,
// naming the condition and its reason, in every build. Write the reason into
// the condition: LUMVEX_VERIFY(count <= 5 && "five slots").
#pragma once

#include <cstdio>
#include <cstdlib>

namespace lumvex {

[[noreturn]] inline void VerifyFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: broken invariant: %s\n", file, line, condition);
    std::abort();
}

}  // namespace lumvex

#define LUMVEX_VERIFY(condition) \
    ((condition) ? static_cast<void>(0) : ::lumvex::VerifyFailed(#condition, __FILE__, __LINE__))
