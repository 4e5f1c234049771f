# The UU folder holds two libraries: the core classes and those built on colour
# management (profiles, colour worlds, illuminants, displays).
set(SUITE_DEPS UniversalUtilities UniversalUtilitiesColor)
