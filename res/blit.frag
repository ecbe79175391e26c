#version 330 core
// Canvas blit that keeps the pixel art sharp at any scale: inside a canvas
// pixel the colour is flat; only a band less than one window pixel wide at
// each canvas-pixel edge blends the two neighbours (with the linear filter, in
// linear light because the texture is sRGB). Nearest sampling would make the
// canvas pixels unequal in width at fractional scales; plain bilinear would
// smear them.
in vec2 uv;

out vec4 colour;

uniform sampler2D canvas;  // texture unit 0: the whole bordered canvas block
uniform vec2 texSize;      // texels of that block (672, 392)
uniform float scale;       // window pixels per canvas pixel

// Width of the blend band, in window pixels. Window pixel centres sit half a
// window pixel from a canvas-pixel edge at whole-number scales; a band a
// little narrower than one pixel keeps them clear of it despite rounding.
const float BAND = 0.8;

// The quad's texture coordinates are shifted toward the top-left by half a
// window pixel measured against the whole window: 0.5 / windowSize of the
// texture, that is 0.5 * texSize / windowSize texels. The window size is not
// passed in, but it follows from where this fragment is: the quad is centred
// in the window, spans texSize texels at `scale` window pixels each and maps
// its centre to texel texSize / 2 less that shift. Along x (window pixels
// from the left) this gives
//   texSize/2 + x/scale - texel = w/(2 scale) + texSize/(2 w),
// and along y (gl_FragCoord counts from the bottom, texels from the top)
//   texel + y/scale - texSize/2 = h/(2 scale) - texSize/(2 h);
// each a quadratic in the window size whose larger root is the one wanted.
vec2 quad_shift(vec2 texel) {
  vec2 fromFragment = vec2(texSize.x * 0.5 + gl_FragCoord.x / scale - texel.x,
                           texel.y + gl_FragCoord.y / scale - texSize.y * 0.5);
  vec2 b = fromFragment * scale;                   // half the sum of the roots
  vec2 product = vec2(scale, -scale) * texSize;    // their product
  vec2 windowSize = b + sqrt(max(b * b - product, 0.0));
  // Window sizes are whole pixels: rounding removes the float error, so the
  // shift comes out as if computed from the true size.
  return 0.5 * texSize / max(floor(windowSize + 0.5), 1.0);
}

void main() {
  vec2 texel = uv * texSize;
  texel += quad_shift(texel);
  vec2 cell = floor(texel);
  vec2 fromCentre = texel - cell - 0.5;                // -0.5 .. 0.5 texels
  float halfBand = min(0.5 * BAND / scale, 0.5);       // texels
  float flatHalf = 0.5 - halfBand;                     // texels of flat colour either side of the centre
  vec2 outside = fromCentre - clamp(fromCentre, -flatHalf, flatHalf);
  // Map the band onto the half texel between the centre and the edge, where
  // the linear filter blends with the neighbour (half and half at the edge).
  vec2 sampleAt = cell + 0.5 + outside * (0.5 / halfBand);
  colour = texture(canvas, sampleAt / texSize);
}
