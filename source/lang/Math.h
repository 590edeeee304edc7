/*
 * Single-precision constants: pi and the largest finite float.
 */
#pragma once

namespace lang {

class Math {
public:
    static constexpr float PI = 3.14159274f;
};

class Float {
public:
    static constexpr float MAX_VALUE = 3.40282347e+38f;
};

} // namespace lang
