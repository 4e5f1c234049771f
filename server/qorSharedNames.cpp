// The named texts several subsystems share, in one place: the light descriptions the proof
// shows and the print-process names with a fixed meaning.
#include "server/qorPrintProcess.h"
#include "server/qorViewerParams.h"

const std::string qorViewerParams::d50desc = "D50 (standard proofing)";
const std::string qorViewerParams::d65desc = "D65 (daylight balanced)";
const std::string qorViewerParams::k5400desc = "5400K";

const std::string qorPrintProcess::linearProcessName = "Linear";
const std::string qorPrintProcess::gravureProcessName = "Offset/Gravure";
const std::string qorPrintProcess::flexoProcessName = "Flexo/InkJet";
const std::string qorPrintProcess::serverDefaultPrintProcess = "_ServerDefault_";
const std::string qorPrintProcess::projectDefaultPrintProcess = "_ProjectDefault_";
