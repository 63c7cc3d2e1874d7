/*
 * Builds one error line from a failed condition's text, message and source position, and logs it
 * with the object as context.
 */
#include "platform/diagnostics/assert.hpp"

#include <string>

#include "platform/diagnostics/log.hpp"

namespace Loomwork::Platform {

void AssertionFailed(const char* condition, const char* message, const Object* object, const char* file, int line) {
    Log::Error(std::string("internal error: ") + message + " (" + condition + " failed at " + file + ":" +
                   std::to_string(line) + ")",
               object);
}

}  // namespace Loomwork::Platform
