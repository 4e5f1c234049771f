// Compiled only to make the precompiled header the fuzz targets share.
