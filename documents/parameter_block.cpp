#include "documents/parameter_block.h"

#include "documents/base64.h"

namespace halvorn {

std::string EncodeParameterBlock(const ProcessParameters& params) {
    const ParameterBytes bytes = params.ToBytes();
    return EncodeBase64(bytes);
}

bool DecodeParameterBlock(std::string_view text, ProcessParameters& params) {
    const auto decoded = ProcessParameters::FromBytes(DecodeBase64(text));
    if (!decoded)
        return false;
    params = *decoded;
    return true;
}

}  // namespace halvorn
