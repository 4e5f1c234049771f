// The constants stamped into every display profile this system builds.
#include "QOR_CalSDK/Config_Default.h"

void Configuration_Creator(uint32_t* creator)
{
    if (creator)
        *creator = (uint32_t('K') << 24) | (uint32_t('X') << 16) | (uint32_t(' ') << 8) | uint32_t(' ');
}

void Configuration_CopyRight(std::string* text)
{
    if (text)
        *text = "Copyright Lumivane. All rights reserved.";
}

void Configuration_SpecialFlags(uint64_t* flags)
{
    if (flags)
        *flags = 658;
}
