#include "calibration/calibration_text.h"

#include "documents/localisation/built_in_text.h"
#include "documents/localisation/text_by_number.h"

namespace halvorn {

std::string CalibrationText(int number) {
    const auto n = static_cast<std::uint32_t>(number);
    std::string text = TextByNumber(n);
    if (text.empty())
        text = std::string(BuiltInText(n));
    return text;
}

std::string CalibrationText(int number, std::initializer_list<std::string> values) {
    std::string text = CalibrationText(number);
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

std::string PhotoFailureText(PhotoFailure failure) {
    switch (failure) {
        case PhotoFailure::None:
            return {};
        case PhotoFailure::NotAnImage:
            return CalibrationText(texts::kPhotoNotAnImage);
        case PhotoFailure::NoCard:
            return CalibrationText(texts::kNoCardFound);
        case PhotoFailure::PartlyOutside:
            return CalibrationText(texts::kCardPartlyOutside);
        case PhotoFailure::TooDark:
            return CalibrationText(texts::kPhotoTooDark);
        case PhotoFailure::TooBright:
            return CalibrationText(texts::kPhotoTooBright);
        case PhotoFailure::WhiteReferenceBurned:
            return CalibrationText(texts::kWhiteReferenceBurned);
        case PhotoFailure::NoBurn:
            return CalibrationText(texts::kNoBurnVisible);
        case PhotoFailure::PowerOfManyRows:
            return CalibrationText(texts::kPowerOfManyRows);
        case PhotoFailure::TooManyPowers:
            return CalibrationText(texts::kTooManyPowers);
    }
    return {};
}

}  // namespace halvorn
