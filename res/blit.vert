#version 330 core
// Canvas blit: the quad arrives in normalised device coordinates.
//
// Its texture coordinates are shifted toward the top-left by half a window
// pixel measured against the whole window (0.5 / windowSize), which the
// fragment shader's sharp edges must not see: at whole-number scales window
// pixel centres have to sit half a window pixel inside the canvas pixels, with
// or without bars. The window size is not passed in, but each corner tells it:
// the quad is centred in the window, spans its texels at `scale` window pixels
// each, and its centre shows texel texSize / 2 less the shift. With n the
// corner's coordinate (-1 .. 1) along an axis, t its texel, T the texture size
// along it and d the window size (in pixels), along x
//   t - T/2 = n d / (2 scale) - T / (2 d),
// and along y, where n grows upward and texels downward, the same with -n.
// Multiplied out, a n d^2 - 2 scale c d - scale T = 0 with a = +-n and
// c = t - T/2; the root wanted is the one of the sign of c (the corner's side).
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;

uniform vec2 texSize;  // texels of the bordered canvas block (672, 392)
uniform float scale;   // window pixels per canvas pixel

out vec2 uv;

void main() {
  vec2 a = vec2(position.x, -position.y);
  vec2 c = texCoord * texSize - 0.5 * texSize;
  vec2 root = sqrt(max(scale * scale * c * c + a * scale * texSize, 0.0));
  vec2 windowSize = (scale * c + sign(a) * root) / a;
  // Window sizes are whole pixels: rounding takes away the float error.
  windowSize = max(floor(windowSize + 0.5), 1.0);
  uv = texCoord + 0.5 / windowSize;
  gl_Position = vec4(position, 0.0, 1.0);
}
