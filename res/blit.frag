#version 330 core
// Canvas blit that keeps the pixel art sharp at any scale: inside a canvas
// pixel the colour is flat; only a band less than one window pixel wide at
// each canvas-pixel edge blends the two neighbours (with the linear filter, in
// linear light because the texture is sRGB). Nearest sampling would make the
// canvas pixels unequal in width at fractional scales; plain bilinear would
// smear them.
in vec2 uv;  // already free of the quad's half-pixel shift (blit.vert)

out vec4 colour;

uniform sampler2D canvas;  // texture unit 0: the whole bordered canvas block
uniform vec2 texSize;      // texels of that block (672, 392)
uniform float scale;       // window pixels per canvas pixel

// Width of the blend band, in window pixels. Window pixel centres sit half a
// window pixel from a canvas-pixel edge at whole-number scales; a band a
// little narrower than one pixel keeps them clear of it despite rounding.
const float BAND = 0.8;

void main() {
  vec2 texel = uv * texSize;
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
