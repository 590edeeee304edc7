// Textured 2D quads: positions in device coordinates, or in the units of the batch
// transform, which PROJTM carries.
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;

uniform mat4 PROJTM;

varying vec2 v_texcoord;

void main()
{
    gl_Position = PROJTM * DT_POSITION;
    v_texcoord = DT_TEX0;
}
