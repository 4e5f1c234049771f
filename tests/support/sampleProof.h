// The sample proofs of the test proof server, written for a test that reads their files.
#pragma once

#include "support/testSupport.h"

#include <filesystem>
#include <string>

namespace lumivane_test {

// Runs the server's sample generator (tests/proofserver/sample.py) into `folder`: the proof
// images' tile folders come under "root/ProofImages/101/". The generator's run.
inline ProcessResult writeSampleProofs(const std::string& folder)
{
    const std::filesystem::path generator = testDataDir().parent_path() / "proofserver" / "sample.py";
    return runProcess({"/usr/bin/env", "python3", "-B", generator.string(), "--out", folder});
}

} // namespace lumivane_test
