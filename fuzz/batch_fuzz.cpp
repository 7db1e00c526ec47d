// qel-batch in-process on any command line and input file: the option parser and every
// command but plot (which starts a graphical application) must end with a status, never a
// crash, and a status of 0, 1 or 2.
//
// The input is the words of the command line, one a line, then a NUL and the bytes of the
// file the words "@" name; "@o" names an output file. Words naming other paths are left out
// and the target works in its scratch folder, so nothing outside it is ever written: give the
// corpus folders and -artifact_prefix as absolute paths.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "fuzz/fuzz_support.h"

namespace {

// The largest whole number written in an option's value; an exponent can make any number
// large, so it counts as too large.
long long LargestNumber(const std::string& value) {
    long long largest = 0, current = 0;
    for (const char c : value) {
        if (c == 'e' || c == 'E')
            return 1LL << 40;
        current = c >= '0' && c <= '9' ? std::min(current * 10 + (c - '0'), 1LL << 40) : 0;
        largest = std::max(largest, current);
    }
    return largest;
}

// Options whose numbers set the amount of work: large values make an input slow, not wrong,
// and a slow input would make the fixed-length runs of CI depend on the machine's speed. A
// search costs its trial periods times one more than its permutations.
bool TooMuchWork(const std::vector<std::string>& words) {
    long long trials = 300;  // the profile's default count of trial periods
    long long permutations = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A grid made from the data has as many trial periods as its time span asks for.
        if (w.compare(0, 6, "--auto") == 0)
            return true;
        for (const char* option :
             {"--points", "--iter", "--min-points", "--param", "--window", "--permutations"}) {
            const std::string name(option);
            if (w.compare(0, name.size(), name) != 0)
                continue;
            const std::string value = w.size() > name.size() ? w.substr(name.size())
                                      : i + 1 < words.size() ? words[i + 1]
                                                             : std::string();
            const long long n = LargestNumber(value);
            if (n > 9999)
                return true;
            if (name == "--points")
                trials = std::max(n, 1LL);
            else if (name == "--permutations")
                permutations = n;
        }
    }
    return trials * (permutations + 1) > 20000;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The commands' own output and messages would drown the fuzzer's; its reports do not go
    // through these streams.
    stdout = std::fopen("/dev/null", "w");
    stderr = std::fopen("/dev/null", "w");
    setenv("QEL_PROFILE", qel::fuzz::ScratchFile("QEL.INI").c_str(), 1);
    if (chdir(qel::fuzz::ScratchFolder().c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string line = input.substr(0, nul);
    const std::string file = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= line.size() && words.size() < 16) {
        const size_t end = std::min(line.find('\n', start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    const std::string in = qel::fuzz::ScratchFile("in.djm");
    const std::string out = qel::fuzz::ScratchFile("out.djm");
    for (std::string& w : words) {
        if (w.find('/') != std::string::npos)
            return 0;
        if (w == "@")
            w = in;
        else if (w == "@o")
            w = out;
    }
    if ((!words.empty() && words[0] == "plot") || TooMuchWork(words))
        return 0;
    qel::fuzz::WriteBytes(in, file);
    const int status = qel::batch::RunBatch(words);
    qel::fuzz::Check(status >= 0 && status <= 2, "an exit status outside 0, 1 and 2");
    return 0;
}
