// The one table of the runtime host's hooks.
#include "app/runtime/qorHostHooks.h"

qorRuntimeHostHooks& qorRuntimeHooks()
{
    static qorRuntimeHostHooks hooks;
    return hooks;
}
