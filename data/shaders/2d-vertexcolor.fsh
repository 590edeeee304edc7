precision mediump float;

#include "2d-saturation.inc"

uniform float ALPHA_FACTOR;

varying vec4 v_color;

void main()
{
    gl_FragColor = vec4(applySaturation(v_color.rgb), v_color.a * ALPHA_FACTOR);
}
