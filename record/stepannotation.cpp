#include "record/stepannotation.h"

#include "record/keycodes.h"

#include <algorithm>

namespace pladeno {

namespace {

// Size of the built-in diagonal arrows; the tip is the corner they name.
constexpr Size kArrowSize{44, 43};
constexpr int kTipGap = 16;

std::string message(const std::string& text)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs24 " + text
        + "\\par}\r\n";
}

std::string block(const StepPlacement& place, int stepNumber, bool arrow)
{
    std::string b = "EDCOLOR\r\nclCream\r\nEDTITLE\r\nStep " + std::to_string(stepNumber) + "\r\n";
    b += "TOP\r\n" + std::to_string(place.window.y) + "\r\nLEFT\r\n" + std::to_string(place.window.x) + "\r\n";
    b += "HEIGHT\r\n" + std::to_string(kStepWindowSize.height) + "\r\nWIDTH\r\n"
        + std::to_string(kStepWindowSize.width) + "\r\n";
    b += "GraphicName\r\n" + place.arrowName + "\r\nGraphicLeft\r\n" + std::to_string(place.arrow.x)
        + "\r\nGraphicTop\r\n" + std::to_string(place.arrow.y) + "\r\n";
    // An empty colour hides an arrow that an earlier step left showing.
    b += std::string("GraphicColor\r\n") + (arrow ? "R" : "") + "\r\n";
    // IM, then an empty line: no picture, which ends the block.
    b += "IM\r\n\r\n";
    return b;
}

} // namespace

StepPlacement placeStep(Point spot, Size area)
{
    const Size w = kStepWindowSize;
    const int reachX = kTipGap + kArrowSize.width;
    const int reachY = kTipGap + kArrowSize.height;
    const bool east = spot.x + reachX + w.width <= area.width || spot.x - reachX - w.width < 0;
    const bool south = spot.y + reachY + w.height <= area.height || spot.y - reachY - w.height < 0;
    StepPlacement p;
    p.arrowName = std::string("A") + (south ? "N" : "S") + (east ? "W" : "E");
    p.arrow.x = east ? spot.x + kTipGap : spot.x - kTipGap - kArrowSize.width + 1;
    p.arrow.y = south ? spot.y + kTipGap : spot.y - kTipGap - kArrowSize.height + 1;
    p.window.x = east ? spot.x + reachX : spot.x - reachX - w.width;
    p.window.y = south ? spot.y + reachY : spot.y - reachY - w.height;
    // Pulled back along the side the spot is not on, so it still leaves the spot free.
    if (area.width >= w.width)
        p.window.x = std::clamp(p.window.x, 0, area.width - w.width);
    if (area.height >= w.height)
        p.window.y = std::clamp(p.window.y, 0, area.height - w.height);
    return p;
}

std::string clickStepAnnotation(Point spot, Size area, int stepNumber)
{
    return message("Click here.") + block(placeStep(spot, area), stepNumber, true);
}

std::string keyStepAnnotation(int virtualKey, Point pointer, Size area, int stepNumber)
{
    const std::string name = keyStepName(virtualKey);
    const std::string text = name.size() == 1 ? "Press the " + name + " key." : "Press " + name + ".";
    return message(text) + block(placeStep(pointer, area), stepNumber, false);
}

} // namespace pladeno
