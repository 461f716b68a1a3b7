// The find and replace engine on a large tree, without a window or the command line:
//   parvane_bench_replace corpus DIR                        makes the test tree (about 20,000
//                                                           files, 300 MB)
//   parvane_bench_replace find DIR PHRASE [THREADS]         counts PHRASE in DIR's *.txt files
//   parvane_bench_replace replace DIR PHRASE NEW [THREADS]  replaces it
// find and replace print the total on standard output and their own timing on standard error
// (engine-only figures; run.sh times the command a user types).

#include "common/Cores.h"
#include "common/FileSystem.h"
#include "replace/ReplaceEngine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using parvane::ReplaceMode;

// A small deterministic generator, so every corpus is the same.
class Random {
public:
    // A seed of 0 would leave Next returning 0 on every call, as shifts and exclusive ors of zero
    // stay zero; MakeCorpus passes a nonzero constant.
    explicit Random(uint64_t seed)
        : state_(seed)
    { }
    // Each call moves state_ on, so the order of draws is part of the corpus: one more draw
    // anywhere changes the words, sizes and extensions that follow it.
    uint64_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // n must be above 0, as it is the divisor; the result lies between 0 and n - 1.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

private:
    uint64_t state_;
};

// MakeContent picks one with Below(3), so a form added here stays unused until that number grows
// with it.
constexpr const char* kPhraseForms[] = {"quillfeather", "QuillFeather", "QUILLFEATHER"};

std::vector<std::string> MakeWords(Random& random)
{
    // Syllables without a q, so no made-up word can contain the phrase.
    const char* syllables[] = {"ka", "ro", "mi", "te", "sa", "lu", "ven", "dor", "pa", "ni", "gel",
        "fi", "ba", "tor", "ze", "wa", "hu", "lin", "cor", "es"};
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i) {
        std::string word;
        for (size_t n = 1 + random.Below(3); n > 0; --n)
            word += syllables[random.Below(std::size(syllables))];
        if (random.Below(8) == 0)
            word[0] = static_cast<char>(word[0] - 32);
        words.push_back(word);
    }
    // What the pattern rows look for: spellings of one word, words ending in -ing, addresses.
    for (const char* sought : {"colour", "color", "Colour", "singing", "string", "Making", "during",
             "ann@example.com", "tor@example.com"})
        words.push_back(sought);
    for (const char* other : {"Über", "naïve", "café", "Größe", "façade"})
        words.push_back(other);
    return words;
}

// Adds words until the text has at least size bytes, then drops the phrase into it. The last word
// and line end overshoot by at most 10 bytes and five phrases add 70, so the 128 spare bytes
// reserved avoid a second allocation.
std::string MakeContent(Random& random, const std::vector<std::string>& words, size_t size,
    bool withPhrase, bool crlf, bool nonAscii)
{
    std::string text;
    text.reserve(size + 128);
    const size_t asciiWords = words.size() - 5;
    size_t line = 0;
    while (text.size() < size) {
        // With 405 words asciiWords is 400, so the rare branch picks index 400 to 404 and the
        // other 0 to 399. The odds of one in fifty are drawn for non-ASCII files alone.
        const size_t pick = nonAscii && random.Below(50) == 0 ? asciiWords + random.Below(5)
                                                              : random.Below(asciiWords);
        text += words[pick];
        line += words[pick].size() + 1;
        if (line > 70) {
            text += crlf ? "\r\n" : "\n";
            line = 0;
        } else {
            text += ' ';
        }
    }
    if (withPhrase) {
        for (size_t n = 1 + random.Below(5); n > 0; --n) {
            // Below needs a text that is not empty, which holds because MakeCorpus asks for 2,000
            // bytes or more. The spaces keep the phrase apart from the letters around the chosen
            // place.
            const size_t at = random.Below(text.size());
            text.insert(at, std::string(" ") + kPhraseForms[random.Below(3)] + " ");
        }
    }
    return text;
}

int MakeCorpus(const std::string& root)
{
    Random random(0x5eed2026);
    const std::vector<std::string> words = MakeWords(random);
    // Eight of the ten entries are txt, so about four files in five are ones that Run looks at.
    const char* extensions[]
        = {"txt", "txt", "txt", "txt", "txt", "txt", "txt", "txt", "htm", "log"};
    uint64_t bytes = 0;
    int files = 0;
    for (int top = 0; top < 50; ++top) {
        for (int sub = 0; sub < 8; ++sub) {
            const std::string folder
                = root + "/d" + std::to_string(top) + "/s" + std::to_string(sub);
            std::filesystem::create_directories(folder);
            for (int n = 0; n < 50; ++n) {
                // Mostly 2 to 22 KB; one file in two hundred between 0.2 and 1.5 MB.
                const size_t size = random.Below(200) == 0 ? 200'000 + random.Below(1'300'000)
                                                           : 2'000 + random.Below(20'000);
                const std::string content = MakeContent(random, words, size, random.Below(10) == 0,
                    random.Below(10) == 0, random.Below(20) == 0);
                const std::string path = folder + "/f" + std::to_string(n) + "."
                    + extensions[random.Below(std::size(extensions))];
                // Binary mode keeps the line ends as MakeContent chose them. The temporary stream
                // closes at the end of the statement, before the next file is opened.
                std::ofstream(path, std::ios::binary) << content;
                bytes += content.size();
                ++files;
            }
        }
    }
    std::cout << files << " files, " << bytes / 1'000'000 << " MB in " << root << "\n";
    return 0;
}

// Counts what the run did, as a quiet window would.
class Tally : public parvane::ReplaceProgress {
public:
    // Failures go to standard error, which leaves the total alone on standard output.
    void RewriteFailed(const std::string& path, const std::string& cause) override
    {
        std::cerr << "rewrite failed: " << path << ": " << cause << "\n";
    }
};

int Run(const std::string& folder, const std::string& phrase, const std::string& replacement,
    ReplaceMode mode, unsigned threads)
{
    using Clock = std::chrono::steady_clock;
    // The measured time covers both the folder scan and the work on the files.
    const auto start = Clock::now();
    parvane::colFiles files;
    Tally tally;
    parvane::ScanFolder(
        folder, parvane::ParseValueList("txt"), {}, true, files, tally, {}, threads);
    const int32_t total = parvane::ProcessFiles(
        files, phrase, replacement, mode, tally, {}, parvane::EngineOptions {threads, false});
    // Taken before the sizes are asked for below, so those queries do not count as engine time.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    uint64_t bytes = 0;
    // After a replace run these are the sizes of the files as the run left them.
    for (const parvane::clsFile& file : files)
        bytes += static_cast<uint64_t>(parvane::gFSO().GetInfo(file.FilePath()).size);
    std::cout << total << "\n";
    std::fprintf(stderr, "%d files, %.1f MB in %.3f s: %.0f MB/s\n", files.Count(), bytes / 1e6,
        seconds, bytes / 1e6 / seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "corpus")
        return MakeCorpus(args[1]);
    // at is the place of the optional last argument: 3 after "find DIR PHRASE", 4 after "replace
    // DIR PHRASE NEW".
    const auto threads = [&](size_t at) {
        return args.size() > at ? static_cast<unsigned>(std::stoul(args[at]))
                                : parvane::UsableCores();
    };
    if ((args.size() == 3 || args.size() == 4) && args[0] == "find")
        return Run(args[1], args[2], {}, ReplaceMode::FindOnly, threads(3));
    if ((args.size() == 4 || args.size() == 5) && args[0] == "replace")
        return Run(args[1], args[2], args[3], ReplaceMode::FindAndReplace, threads(4));
    std::cerr << "usage: parvane_bench_replace corpus DIR | find DIR PHRASE [THREADS] | replace "
                 "DIR PHRASE NEW [THREADS]\n";
    return 2;
}
