// The process-wide session hooks of the proof model.
#include "server/qorProofLink.h"

#include "foundation/ApplicationServices.h"

namespace {
qorProofSessionValues gBuiltInHooks;
qorProofSessionHooks* gHooks = &gBuiltInHooks;
} // namespace

qorProofSessionHooks& proofSessionHooks() { return *gHooks; }

// Only the pointer is stored, so the caller still owns the hooks and must install others, or null,
// before destroying them.
void setProofSessionHooks(qorProofSessionHooks* hooks) { gHooks = hooks ? hooks : &gBuiltInHooks; }

void qorProofSessionValues::loadTranslations(const std::string& language)
{
    ApplicationServices::parseTranslations(language);
}
