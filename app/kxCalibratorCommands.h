// Calibrator string commands: a command name with its arguments in parentheses, sent by
// the viewer and the calibration run, carried out through the facade.
#pragma once

#include <string>
#include <vector>

// Runs one command text such as "selectViewBoothModel('JUST', true)". False for a text
// without "(" or ")", an unknown name or too few arguments; otherwise true, or the
// result of the operation for the commands that have one.
bool kxExecuteCalibratorFunctionRequest(const std::string& command);

// The argument texts of a command's argument list, each cleaned of blanks and one pair
// of single or double quotes.
std::vector<std::string> kxCalibratorCommandArguments(const std::string& argumentText);
std::string kxCleanCalibratorArgument(const std::string& argument);
// The status text of a measurement step from the set-up answer ("message:<n>",
// "success" or "error:<text>").
std::string kxMeasurementStepStatus(const std::string& setupAnswer);
// Every command name the function knows, in table order.
std::vector<std::string> kxCalibratorCommandNames();
