#include "platform/EAGL/EAGLBackbuffer.h"

unsigned int EAGLBackbufferFrameBuffer = 0;
