precision mediump float;

uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;

varying vec2 v_base;
varying vec2 v_mask;

void main()
{
    vec4 base = texture2D(BASEMAP, v_base);
    float mask = texture2D(BASEMAP1, v_mask).a;
    gl_FragColor = vec4(base.rgb, base.a * mask * ALPHA_FACTOR);
}
