// Layout files of test cards: a text that reads is written out and reads again the same.
#include <cstdlib>

#include "calibration/card_layout_json.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::optional<CardLayout> layout =
        LayoutFromJson(std::string(fuzz::AsText({data, size})));
    if (layout) {
        const std::optional<CardLayout> again = LayoutFromJson(LayoutToJson(*layout));
        if (!again || again->patches != layout->patches || again->markers != layout->markers)
            std::abort();
    }
    return 0;
}
