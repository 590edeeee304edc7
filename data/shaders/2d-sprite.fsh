precision mediump float;

#include "2d-saturation.inc"

uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;

varying vec2 v_texcoord;

void main()
{
    vec4 color = texture2D(BASEMAP, v_texcoord);
    color.rgb = applySaturation(color.rgb);
#ifdef PREMULTIPLIED_ALPHA
    // Premultiplied texels: the alpha factor fades colour and coverage alike.
    gl_FragColor = color * ALPHA_FACTOR;
#else
    gl_FragColor = vec4(color.rgb, color.a * ALPHA_FACTOR);
#endif
}
