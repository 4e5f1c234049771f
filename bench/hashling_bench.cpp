// Digests one large file with hashling and with md5sum in the same run, as whole
// processes (so page faults and start-up count), and prints the median wall time,
// user time and peak memory of each over paired runs, and the wall-time ratio.
// Usage: hashling_bench [size in MiB, default 256] [pairs, default 5]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

struct Run {
    double wall = 0;    // seconds
    double user = 0;    // seconds
    double peakMiB = 0; // maximum resident set
};

// Runs a program once with its output sent to /dev/null.
Run runOnce(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", args[0]);
        std::exit(1);
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    Run r;
    r.wall = std::chrono::duration<double>(t1 - t0).count();
    r.user = static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
    r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Summary {
    std::vector<double> wall, user, peak;
    void add(const Run& r)
    {
        wall.push_back(r.wall);
        user.push_back(r.user);
        peak.push_back(r.peakMiB);
    }
};

} // namespace

int main(int argc, char** argv)
{
    size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    auto path = std::filesystem::temp_directory_path() / ("hashling_bench_" + std::to_string(getpid()));
    {
        std::ofstream f(path, std::ios::binary);
        std::mt19937_64 rng(42);
        std::vector<uint64_t> block(1 << 17); // 1 MiB
        for (size_t m = 0; m < mib; ++m) {
            for (auto& w : block)
                w = rng();
            f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    std::string hashling = std::string(LUMIVANE_BIN_DIR) + "/hashling";
    // One unmeasured run each, so both find the file in the page cache.
    runOnce({"md5sum", path.string()});
    runOnce({hashling, "file", path.string()});
    Summary md5sum, ours;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which goes first so that neither always runs on a warmer machine.
        if (i % 2 == 0) {
            md5sum.add(runOnce({"md5sum", path.string()}));
            ours.add(runOnce({hashling, "file", path.string()}));
        } else {
            ours.add(runOnce({hashling, "file", path.string()}));
            md5sum.add(runOnce({"md5sum", path.string()}));
        }
    }
    std::filesystem::remove(path);
    double ratio = median(ours.wall) / median(md5sum.wall);
    std::printf("file: %zu MiB, %d paired runs, medians\n", mib, pairs);
    std::printf("md5sum:   wall %.3f s  user %.3f s  peak %.1f MiB\n", median(md5sum.wall), median(md5sum.user),
                median(md5sum.peak));
    std::printf("hashling: wall %.3f s  user %.3f s  peak %.1f MiB\n", median(ours.wall), median(ours.user),
                median(ours.peak));
    std::printf("ratio hashling/md5sum (wall): %.2f (goal: at most 1.10)\n", ratio);
    std::printf("ratio hashling/md5sum (user): %.2f\n", median(ours.user) / median(md5sum.user));
    return 0;
}
