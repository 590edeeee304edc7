#pragma once

namespace game {

/// Where a drawing point lies on what is drawn: a vertical and a horizontal choice.
/// Sprites, composite sprites and fonts each say what the values mean for them.
struct Anchor {
    enum Vertical { TOP = 0, VCENTER = 1, BOTTOM = 2, BASELINE = 3, VPIVOT = 4 };
    enum Horizontal { LEFT = 0, HCENTER = 1, RIGHT = 2, HPIVOT = 3 };

    int vertical = TOP;
    int horizontal = LEFT;

    Anchor() = default;
    Anchor(int v, int h) : vertical(v), horizontal(h) {}

    /// Sets the one field that the word names ("TOP", "HCENTER", ...; exact case).
    /// A null or empty word changes nothing; any other word throws lang::Exception
    /// "Invalid anchor: {0}".
    void fromString(const char* word);
};

} // namespace game
