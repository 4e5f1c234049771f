// The reflection-map manager's settings, working arrays and progress reporting.
#include "qor_3D/SHRMManagerBase.h"

#include "qor_2D/Bitmap.h"
#include "qor_3D/qorMap.h"

// The callbacks are static, so one set serves every manager, and each starts null until it is
// assigned.
void (*SHRMManagerBase::m_pProgressTex)(const char*) = nullptr;
void (*SHRMManagerBase::m_pProgressSet)(int) = nullptr;
void (*SHRMManagerBase::m_pProgressMinMax)(int, int) = nullptr;
void (*SHRMManagerBase::m_pProgressLen)(int) = nullptr;
void (*SHRMManagerBase::m_pProgressInc)() = nullptr;

// Members are built in declaration order, so m_folders is ready before the four lists that take
// it. ShrmList receives this while the later lists do not exist yet, so its constructor must not
// reach for them.
SHRMManagerBase::SHRMManagerBase()
    : m_folders(SHRMFolders::defaults()), m_pShrmList(std::make_unique<ShrmList>(this)),
      m_pBumpMapList(std::make_unique<BumpMapList>(m_folders)), m_pModMapList(std::make_unique<ModMapList>(m_folders)),
      m_pTexMapList(std::make_unique<TexMapList>(m_folders)), m_pTex1DMapList(std::make_unique<Tex1DMapList>(m_folders))
{}

SHRMManagerBase::~SHRMManagerBase()
{
    // Within a destructor a virtual call stops at this class, and the qualified name says so: an
    // override in a derived class does not run from here.
    SHRMManagerBase::Free();
    // The maps go before the manager they point to.
    m_pShrmList.reset();
    m_pBumpMapList.reset();
    m_pModMapList.reset();
    m_pTexMapList.reset();
    m_pTex1DMapList.reset();
}

void SHRMManagerBase::Free()
{
    for (auto* table : {&m_legendre, &m_sinTheta, &m_sinPhi, &m_cosPhi, &m_multiAngle, &m_dmat, &m_dphongmat,
                        &m_lightCoeffs, &m_brdf, &m_brdfCoeffs, &m_convolved, &m_reflectionMap, &m_warpedMap,
                        &m_envPlanes[0], &m_envPlanes[1], &m_envPlanes[2]}) {
        // Clearing alone keeps the capacity, so the shrink request follows to give the memory
        // back.
        table->clear();
        table->shrink_to_fit();
    }
    // The sizes drop to zero with their tables. Until InitLegendre runs again, plmvalreal returns
    // 0 and expreal works by formula.
    m_nLegendreOrderMax = 0;
    m_nLegendreSamples = 0;
    m_profile.reset();
}

void SHRMManagerBase::progressText(const char* text)
{
    if (m_pProgressTex)
        m_pProgressTex(text);
}
void SHRMManagerBase::progressSet(int position)
{
    if (m_pProgressSet)
        m_pProgressSet(position);
}
void SHRMManagerBase::progressMinMax(int low, int high)
{
    if (m_pProgressMinMax)
        m_pProgressMinMax(low, high);
}
void SHRMManagerBase::progressLen(int steps)
{
    if (m_pProgressLen)
        m_pProgressLen(steps);
}
void SHRMManagerBase::progressInc()
{
    if (m_pProgressInc)
        m_pProgressInc();
}
