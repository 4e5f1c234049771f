// Monthly rotation of log files in the shared logs folder, with a dated separator at the
// start of each day on which the program writes them.
#pragma once

#include <string>

// Rotates the named log into "<base>-<month><ext>" when it was last written in an earlier
// month, then appends the day separator unless the log was already written today.
void checkLogFile(const std::string& logName);
// "jan" … "dec" for 1 … 12, "ukn" otherwise.
std::string getMonthText(int month);
