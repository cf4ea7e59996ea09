// Base64 and the number rules of the documents.
#include <cstdlib>

#include "documents/base64.h"
#include "documents/text_values.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::string_view text = fuzz::AsText({data, size});
    const std::vector<std::uint8_t> decoded = DecodeBase64(text);
    if (!decoded.empty() && DecodeBase64(EncodeBase64(decoded)) != decoded)
        std::abort();
    if (DecodeBase64(EncodeBase64({data, size})) != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    (void)ReadBoolean(text);
    (void)ScanLeadingReal(text);
    if (const auto real = ReadReal(text))
        (void)FormatReal(*real, 4);
    (void)ReadRealOrZero(text);
    (void)ReadTruncatedInteger(text);
    (void)ScanLeadingInteger(text);
    (void)ReadLeadingInteger(text);
    (void)ReadStrictInteger(text);
    return 0;
}
