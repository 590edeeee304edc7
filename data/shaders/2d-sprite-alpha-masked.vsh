// A base texture cut to the outline of a mask: layer 0 addresses the base, layer 1
// the mask.
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;

uniform mat4 PROJTM;

varying vec2 v_base;
varying vec2 v_mask;

void main()
{
    gl_Position = PROJTM * DT_POSITION;
    v_base = DT_TEX0;
    v_mask = DT_TEX1;
}
