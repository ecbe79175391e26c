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

// Width of the blend band, in window pixels. Below 1 because the quad's shift
// is not exactly half a window pixel (0.525 across, 0.544 down on a side
// without bars): the few hundredths left over must not put a window pixel
// centre into a band at a whole-number scale.
const float BAND = 0.8;

void main() {
  // The quad's coordinates are shifted about half a window pixel toward the
  // top-left; taking it back puts window pixel centres half a window pixel
  // inside the canvas pixels at whole-number scales.
  vec2 texel = uv * texSize + vec2(0.5 / scale);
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
