// The effect of one channel in the 3-D preview: ink or substrate, opacity, gloss and emboss
// (fractions 0 to 1, not clamped) and the surface pattern. A plain value; it carries no colour
// (the channel record of the object view has that).
#pragma once

#include <string>

struct qorFx {
    // The starting values of a user-made effect; the emboss stays.
    void setDefault()
    {
        custom = true;
        substrate = false;
        name = "New Fx";
        opacity = 1.0f;
        gloss = 0.0f;
        effect.clear();
    }

    bool custom = false;    // a user-made effect's starting values; built-in effects are false
    bool substrate = false; // rendered as the substrate, else as an ink
    std::string name;
    float opacity = 1.0f;
    float gloss = 0.0f;
    float emboss = 0.0f;
    // "None", "Dots", "Tiny Dots" or "Fans"; empty counts as "None".
    std::string effect;

    bool operator==(const qorFx&) const = default;
};
