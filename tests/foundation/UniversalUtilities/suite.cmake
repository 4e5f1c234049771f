# The UU core classes, and those built on colour management (profiles, colour worlds,
# illuminants, displays: the library of foundation/UniversalUtilities/color).
set(SUITE_DEPS UniversalUtilities UniversalUtilitiesColor)
