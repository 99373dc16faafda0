/*
 * Holds the process-wide settings, built with their defaults on first use.
 */
#include "core/settings.h"

namespace zel {

RegistrySettings& settings() {
    static RegistrySettings values;
    return values;
}

}  // namespace zel
