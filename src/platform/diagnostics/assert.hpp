// Internal invariants: LOOMWORK_ASSERT(condition, object, "what must hold").
// In debug and sanitizer builds a condition that fails is reported through the
// log as an error, with the object as context (null when there is none), the
// condition and the place; the run goes on. In release builds the condition
// is not evaluated.
#pragma once

namespace Loomwork::Platform {

class Object;

void AssertionFailed(const char* condition, const char* message, const Object* object, const char* file, int line);

}  // namespace Loomwork::Platform

#if defined(LOOMWORK_ASSERTS)
#define LOOMWORK_ASSERT(condition, object, message) \
    ((condition) ? void() : ::Loomwork::Platform::AssertionFailed(#condition, message, object, __FILE__, __LINE__))
#else
#define LOOMWORK_ASSERT(condition, object, message) ((void)sizeof(!(condition)))
#endif
