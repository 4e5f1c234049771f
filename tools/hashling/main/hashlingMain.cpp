// hashling <"string"|"file"> <value>: prints one line, the MD5 or a failure text,
// and always exits 0; callers tell success from the line itself.
#include "tools/hashling/hashling.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::string line = hashling::run(argc, argv);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}
