// Installs the program's calibrator behind the shell's calibrator link: the link's
// creation function makes the one calibrator of the process, and the calibrator string
// commands and flat entry points then reach it.
#pragma once

class kxCalibratorLink;

// Sets `kxLinks().createCalibrator` and the calibrator's hooks into the viewer instance.
void kxInstallCalibratorLink();
// The link over the process's calibrator (also what the creation function installs).
kxCalibratorLink& kxProgramCalibratorLink();
// Takes the link away, then terminates and deletes the calibrator.
void kxDestroyCalibrator();
