#version 330 core
// Immediate-mode batches: pixel-space vertices with a colour, a texel
// coordinate and how much of the texture to use.
layout(location = 0) in vec3 position;      // pixels, origin bottom-left; z is the depth
layout(location = 1) in vec4 colour;        // sRGB bytes normalised to 0..1
layout(location = 2) in vec2 texCoord;      // texels
layout(location = 3) in float textureWeight;  // 0 = colour only, 1 = colour times texture

uniform mat4 transform;  // pixel space to clip space
uniform vec2 scale;      // 1 / texture size: texels to 0..1

out vec4 vColour;
out vec2 vTexCoord;
out float vTextureWeight;

// Vertex colours are sRGB like every other colour of the game; blending and
// the sRGB framebuffer work in linear light.
vec3 srgb_to_linear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

void main() {
  gl_Position = transform * vec4(position, 1.0);
  vColour = vec4(srgb_to_linear(colour.rgb), colour.a);
  vTexCoord = texCoord * scale;
  vTextureWeight = textureWeight;
}
