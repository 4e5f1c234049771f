// A synthetic printer for the printer-model tests: reflectance from a simple ink formula,
// charts of CMY(K) grids, and measurement texts written with the system's own writer.
#pragma once

#include <string>
#include <vector>

#include "Profiling/CollectData.h"

namespace printer_test {

// Reflectance (percent, 400..700 nm at 10 nm) of paper at 90 % under Gaussian ink bands,
// with dot gain as an exponent on each ink amount; a fifth ink absorbs around 500 nm.
SPECTRUM printerSpectrum(float c, float m, float y, float k, float extra = 0.0f);
LABCol printerLab(float c, float m, float y, float k);

// A grid chart, K outermost, then C, M, Y fastest; spectra, XYZ and Lab from the formula.
// channels 3 makes a CMY chart, 4 a CMYK chart.
void makeChart(CollectData& chart, const std::vector<float>& grid, const std::vector<float>& blacks, int channels);

// Writes a set with the writer's flags and returns the text.
std::string chartText(const CollectData& chart, int32_t flags, const std::string& folder);

} // namespace printer_test
