// The element-level steps of the spot-ink characterisation reader (CustomResources of a CxF3
// file), exposed for callers that already hold a parsed document.
#pragma once

#include <vector>

#include <libxml/tree.h>

#include "Profiling/CxF/qorCxF.h"

void parseCustomResources(xmlNodePtr element, std::vector<cxfInkSet>& inkSets);
bool parseInkSetHeader(xmlNodePtr element, cxfInkSet& inkSet);
bool parseMeasSet(xmlNodePtr element, cxfMeasSet& set);
bool parseMeasurement(xmlNodePtr element, cxfMeasRef& reference);
