#version 330 core
in vec4 vColour;
in vec2 vTexCoord;
in float vTextureWeight;

out vec4 fragColour;

uniform sampler2D tex;  // texture unit 0

void main() {
  // Weight 0 gives the vertex colour, weight 1 the texture tinted by it (white
  // glyphs of the font take the text colour).
  vec4 texel = texture(tex, vTexCoord);
  fragColour = vColour * mix(vec4(1.0), texel, vTextureWeight);
}
