// The font list's engine on the configuration named by FONTCONFIG_FILE (run.sh makes one of
// 3,000 faces): loading the list, the missing characters of every face for the longest preset,
// and the sample page of every face. Prints milliseconds per step.

#include "fonts/FontList.h"
#include "fonts/FontSampleRequest.h"

#include <chrono>
#include <iostream>

namespace {

template<class Step> double Milliseconds(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main()
{
    using namespace parvane;
    FontList list;
    const double load = Milliseconds([&list] { list = LoadFontList(); });
    const std::string text = *PresetText("ASC255");
    size_t lacking = 0;
    const double missing = Milliseconds([&] {
        const std::optional<std::vector<int>> counts = list.MissingCharacterCounts(text);
        for (const int count : *counts)
            lacking += count > 0 ? 1 : 0;
    });
    const FontSampleRequest request = FontSampleRequest::FromSettings(list);
    size_t pageBytes = 0;
    const double page = Milliseconds([&] { pageBytes = request.BuildPage()->size(); });
    std::cout << "faces " << list.count() << "\n"
              << "load list: " << load << " ms\n"
              << "missing characters of ASCII 32 - 255, every face: " << missing << " ms ("
              << lacking << " faces lack some)\n"
              << "sample page of every face: " << page << " ms (" << pageBytes << " bytes)\n";
    return 0;
}
