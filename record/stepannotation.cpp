#include "record/stepannotation.h"

#include "demo/annotationwriter.h"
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
        + "\\par}";
}

ParameterBlock block(const StepPlacement& place, int stepNumber, bool arrow)
{
    ParameterBlock b;
    b.editorColor = 0x00A6CAF0u;  // clCream
    b.caption = "Step " + std::to_string(stepNumber);
    b.top = place.window.y;
    b.left = place.window.x;
    b.height = kStepWindowSize.height;
    b.width = kStepWindowSize.width;
    b.graphicName = place.arrowName;
    b.graphicLeft = place.arrow.x;
    b.graphicTop = place.arrow.y;
    // An empty colour hides an arrow that an earlier step left showing.
    b.graphicColor = arrow ? "R" : "";
    b.interactive = true;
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
    return writeAnnotationFile(message("Click here."), {block(placeStep(spot, area), stepNumber, true)});
}

std::string keyStepAnnotation(int virtualKey, Point pointer, Size area, int stepNumber)
{
    const std::string name = keyStepName(virtualKey);
    const std::string text = name.size() == 1 ? "Press the " + name + " key." : "Press " + name + ".";
    return writeAnnotationFile(message(text), {block(placeStep(pointer, area), stepNumber, false)});
}

} // namespace pladeno
