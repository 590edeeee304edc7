/*
 * Turns an anchor word into a number through a fixed table and stores it in the vertical or the
 * horizontal field.
 */
#include "game/Anchor.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstring>

namespace game {

namespace {

struct Word {
    const char* text;
    bool vertical;
    int value;
};

// The flag is needed because the two enums share numbers: TOP and LEFT are both 0, and only the
// flag tells which field is meant.
const Word kWords[] = {
    {"TOP", true, Anchor::TOP},          {"VCENTER", true, Anchor::VCENTER},
    {"BOTTOM", true, Anchor::BOTTOM},    {"BASELINE", true, Anchor::BASELINE},
    {"VPIVOT", true, Anchor::VPIVOT},    {"LEFT", false, Anchor::LEFT},
    {"HCENTER", false, Anchor::HCENTER}, {"RIGHT", false, Anchor::RIGHT},
    {"HPIVOT", false, Anchor::HPIVOT},
};

} // namespace

// "BOTTOM" sets vertical to 2 and leaves horizontal alone, so a full anchor takes two calls, in
// either order.
void Anchor::fromString(const char* word) {
    if (!word || !*word)
        return;
    for (const Word& w : kWords) {
        if (std::strcmp(word, w.text) == 0) {
            (w.vertical ? vertical : horizontal) = w.value;
            return;
        }
    }
    lang::throwError(lang::Exception(lang::Format("Invalid anchor: {0}", word)));
}

} // namespace game
