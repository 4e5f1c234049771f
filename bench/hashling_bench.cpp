// Digests one large file with hashling and with md5sum in the same run and prints
// the time of each and their ratio. Usage: hashling_bench [size in MiB, default 256]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program with its output sent to /dev/null and returns the best of three wall times.
double timeRun(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 0x1 /*O_WRONLY*/, 0);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
            std::fprintf(stderr, "cannot run %s\n", args[0]);
            std::exit(1);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        auto t1 = std::chrono::steady_clock::now();
        posix_spawn_file_actions_destroy(&fa);
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    auto path = std::filesystem::temp_directory_path() / ("hashling_bench_" + std::to_string(getpid()));
    {
        std::ofstream f(path, std::ios::binary);
        std::mt19937_64 rng(42);
        std::vector<uint64_t> block(1 << 17);  // 1 MiB
        for (size_t m = 0; m < mib; ++m) {
            for (auto& w : block) w = rng();
            f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    std::string hashling = std::string(LUMIVANE_BIN_DIR) + "/hashling";
    double tMd5sum = timeRun({"md5sum", path.string()});
    double tHashling = timeRun({hashling, "file", path.string()});
    std::filesystem::remove(path);
    std::printf("file: %zu MiB\nmd5sum:   %.3f s\nhashling: %.3f s\nratio hashling/md5sum: %.2f\n",
                mib, tMd5sum, tHashling, tHashling / tMd5sum);
    return 0;
}
