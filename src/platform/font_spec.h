// A font description with the fields of the classic logical-font record, as graphs store them.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

struct FontSpec {
    static constexpr int kMaxFaceName = 31;

    int height = -12;  // drawing units; negative asks for that character height
    int width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise: 900 runs text upwards
    int orientation = 0;
    int weight = 0;  // 0 is the normal weight, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName = "Arial";

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

}  // namespace qel
