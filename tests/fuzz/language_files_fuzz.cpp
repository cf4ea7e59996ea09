// The language list and the installer's hand-off file.
#include "documents/localisation/handoff_file.h"
#include "documents/localisation/language_list.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    LanguageList list = ParseLanguageList(fuzz::AsText({data, size}));
    (void)FormatLanguageList(list);
    (void)LanguageBaseName(list);
    (void)SelectedLanguageLibrary(list);
    const std::string path = fuzz::WriteInputFile({data, size}, ".txt");
    (void)ReadHandOffCode(path);
    LanguageList read;
    ReadLanguageList(path, read);
    return 0;
}
