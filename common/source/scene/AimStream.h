#pragma once

#include "lang/Object.h"

/// The stream of sprites that flows along the predicted flight path of the next shot.
class AimStream : public lang::Object {
public:
    /// Advances the stream by the frame's scaled time.
    void update(float dt);
};
