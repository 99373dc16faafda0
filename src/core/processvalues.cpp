/*
 * Hands out one shared, changeable ProcessValues, built on the first call.
 */
#include "core/processvalues.h"

namespace zel {

ProcessValues& processValues() {
    static ProcessValues values;
    return values;
}

}  // namespace zel
